#pragma once
// Items of a sample matrix (decode_bin's and quad_energies' input), read as
// unsigned 64-bit values, and the error that names a value other than 0/1.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/invalid_input.hpp"
#include "qubo/decode_bin.hpp"

namespace vf {

/// The item of type Item at byte `offset` of `row`, which need not be
/// aligned. As unsigned, a negative value is large: one comparison tells 0
/// and 1 from everything else.
template <class Item>
std::uint64_t sample_item_at(const std::byte* row, std::ptrdiff_t offset) {
  Item item;
  std::memcpy(&item, row + offset, sizeof item);
  return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Item>>(item));
}

/// Sample s's item in column j.
template <class Item>
std::uint64_t sample_cell(const SampleMatrix& samples, std::size_t s, std::size_t j) {
  return sample_item_at<Item>(samples.first + static_cast<std::ptrdiff_t>(s) * samples.row_stride,
                              static_cast<std::ptrdiff_t>(j) * samples.column_stride);
}

/// Throws InvalidInput naming the first item of sample s that is neither 0
/// nor 1 (the caller knows there is one).
template <class Item>
[[noreturn]] void fail_bad_sample_value(const SampleMatrix& samples, std::size_t s) {
  for (std::size_t j = 0;; ++j) {
    const std::uint64_t b = sample_cell<Item>(samples, s, j);
    if (b <= 1) continue;
    const std::string value = std::is_signed_v<Item>
        ? std::to_string(static_cast<std::int64_t>(static_cast<Item>(b)))
        : std::to_string(b);
    throw InvalidInput("samples[" + std::to_string(s) + ", " + std::to_string(j) + "] = " +
                       value + " is neither 0 nor 1");
  }
}

}  // namespace vf
