#pragma once
// One item of a sample matrix, read as an unsigned 64-bit value.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

}  // namespace vf
