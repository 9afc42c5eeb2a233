#pragma once
// What the Python objects built from results cost, for the memory budget:
// the native core cannot see them, so the binding layer states them. Sizes
// come from the interpreter's own structs; to them are added the collector's
// header of tracked objects and pymalloc's rounding of every small block to
// 16 bytes. Small ints (and any object shared between results) are counted
// as if new: a bound, not a census.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "binding/python.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {

/// The collector's header in front of every tracked object (lists, tuples).
inline constexpr std::uint64_t kCollectorHeader = 2 * sizeof(void*);

/// n bytes as pymalloc hands them out, in steps of 16.
constexpr std::uint64_t rounded(std::uint64_t n) { return (n + 15) / 16 * 16; }

/// A float.
inline constexpr std::uint64_t kFloatBytes = rounded(sizeof(PyFloatObject));

/// An int of up to 64 bits: three 30-bit digits, the struct holding the
/// first (its layout differs between versions; its size holds one digit).
inline constexpr std::uint64_t kIndexBytes = rounded(sizeof(PyLongObject) + 2 * sizeof(digit));

/// A tuple of n items.
constexpr std::uint64_t tuple_bytes(std::uint64_t n) {
  return rounded(kCollectorHeader + sizeof(PyTupleObject) + (n - 1) * sizeof(PyObject*));
}

/// A list, without its items: the object, and its item array's own block.
inline constexpr std::uint64_t kListBytes =
    rounded(kCollectorHeader + sizeof(PyListObject)) + kBlockOverhead;

/// A dict's share per item: at 24 bytes per entry and one index of up to 8
/// bytes per slot, a table of up to three slots per item (just after it has
/// doubled) costs up to 3 * (2/3 * 24 + 4) = 60 bytes per item, and the old
/// table lives on while it is copied (another 30). Stated as 96.
inline constexpr std::uint64_t kDictItemBytes = 96;

/// A list of floats or ints built item by item: its slot and its object.
template <class Value>
constexpr std::uint64_t item_bytes() {
  return sizeof(PyObject*) + (std::is_same_v<Value, float> ? kFloatBytes : kIndexBytes);
}

/// The costs of lists (or lists of lists) of Value items.
template <class Value>
constexpr ObjectCosts list_costs() {
  return {.per_entry = item_bytes<Value>(), .per_list = kListBytes};
}

}  // namespace vf::py
