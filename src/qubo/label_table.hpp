#pragma once
// The columns of a sample matrix by the name pair of their label: an
// open-addressing hash table built once per call, so that finding the
// column of each of many binary indices costs one probe or two.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/memory_budget.hpp"
#include "qubo/name_table.hpp"

namespace vf {

class LabelTable {
 public:
  static constexpr std::size_t kAbsent = std::numeric_limits<std::size_t>::max();

  /// The table for labels[j] naming column j. A label that repeats an
  /// earlier one is not entered; first_repeat() tells the first such.
  explicit LabelTable(const std::vector<BinaryName>& labels);

  /// The column labelled `name`, or kAbsent.
  std::size_t column(const BinaryName& name) const {
    for (std::size_t slot = home(name);; slot = (slot + 1) & mask_) {
      const Slot& s = slots_[slot];
      if (s.column == kAbsent || s.name == name) return s.column;
    }
  }

  /// (j, i): labels[j] is the first label that repeats an earlier one,
  /// labels[i]; or (kAbsent, kAbsent).
  std::pair<std::size_t, std::size_t> first_repeat() const { return repeat_; }

  /// What the table holds for n labels.
  static Bytes bytes(std::size_t n);

 private:
  struct Slot {
    BinaryName name;
    std::size_t column = kAbsent;
  };

  static std::size_t capacity(std::size_t n);
  std::size_t home(const BinaryName& name) const {
    // Fibonacci hashing of the two names mixed together: the high bits of
    // the product depend on every bit of both.
    const std::uint64_t h = (name.first * 0x9E3779B97F4A7C15ull) ^ name.second;
    return static_cast<std::size_t>((h * 0xC2B2AE3D27D4EB4Full) >> shift_);
  }

  std::vector<Slot> slots_;
  std::size_t mask_;
  int shift_;
  std::pair<std::size_t, std::size_t> repeat_{kAbsent, kAbsent};
};

}  // namespace vf
