#pragma once
// A vector filled item by item from Python objects, asking the memory
// budget before it grows: the arguments' readers share it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/convert.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {

/// Appends items, asking the budget before the vector grows. Rows too
/// small to be measured one by one are measured together: after every
/// kUnmeasuredBytes of them, as much again must still be available.
template <class Item>
class Collector {
 public:
  /// Reserves `count` items once the budget allows it.
  void reserve(std::size_t count) {
    require_memory(kReadingArguments, vector_bytes<Item>(count));
    out_.reserve(count);
  }
  void push_back(Item item) {
    if (out_.size() == out_.capacity()) make_room();
    if constexpr (!std::is_trivially_copyable_v<Item>) {
      unmeasured_ += heap_bytes_of(item);
      if (unmeasured_ >= kUnmeasuredBytes) {
        require_memory(kReadingArguments, Bytes(unmeasured_));
        unmeasured_ = 0;
      }
    }
    out_.push_back(std::move(item));
  }
  std::vector<Item>& items() { return out_; }

 private:
  // The first capacity push_back would give an empty vector is one; starting
  // at 16 spares the smallest regrowths.
  static constexpr std::size_t kFirstCapacity = 16;

  /// Heap bytes a row holds besides its place in the vector: its buffer and
  /// the allocator's overhead for it.
  static std::uint64_t heap_bytes_of(const Item& item) {
    return item.capacity() == 0 ? 0 : item.capacity() * sizeof(item[0]) + kBlockOverhead;
  }

  /// Grows a full vector the way push_back would, once the budget allows it.
  void make_room() {
    const std::size_t grown = std::max<std::size_t>(2 * out_.capacity(), kFirstCapacity);
    require_memory(kReadingArguments, vector_bytes<Item>(grown));
    out_.reserve(grown);
  }

  std::vector<Item> out_;
  std::uint64_t unmeasured_ = 0;
};

}  // namespace vf::py
