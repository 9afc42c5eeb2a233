#pragma once
// What the Python objects built from results cost, for the memory budget:
// the native core cannot see them, so the binding layer adds them to an
// operation's need (core/need.hpp). Sizes come from the interpreter's own
// structs; to them are added the collector's header of tracked objects and
// pymalloc's rounding of every small block to 16 bytes. Ints are counted by
// their value (int_bytes); floats, tuples and the dict's table as if new,
// although the interpreter may take some from its free lists.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "binding/python.hpp"
#include "core/memory_budget.hpp"
#include "core/need.hpp"
#include "qubo/todict.hpp"

namespace vf::py {

/// What the binding layer builds from a result besides its native vectors:
/// bytes per entry of the result, per list (row) of it and per name.
struct ObjectCosts {
  std::uint64_t per_entry = 0;
  std::uint64_t per_list = 0;
  std::uint64_t per_name = 0;

  constexpr Bytes of(std::uint64_t entries, std::uint64_t lists, std::uint64_t names = 0) const {
    return Bytes::of(entries, per_entry) + Bytes::of(lists, per_list) + Bytes::of(names, per_name);
  }
};

/// The collector's header in front of every tracked object (lists, tuples).
inline constexpr std::uint64_t kCollectorHeader = 2 * sizeof(void*);

/// n bytes as pymalloc hands them out, in steps of 16.
constexpr std::uint64_t rounded(std::uint64_t n) { return (n + 15) / 16 * 16; }

/// A float.
inline constexpr std::uint64_t kFloatBytes = rounded(sizeof(PyFloatObject));

/// Where an int's 30-bit digits start (the layout differs between versions).
#if PY_VERSION_HEX >= 0x030C0000
inline constexpr std::uint64_t kDigitsOffset = offsetof(PyLongObject, long_value.ob_digit);
#else
inline constexpr std::uint64_t kDigitsOffset = offsetof(PyLongObject, ob_digit);
#endif

/// The ints from 0 to this one are made once by the interpreter and shared.
inline constexpr std::uint64_t kLargestSharedInt = 256;

/// The int object the interpreter makes for `value`: none for a shared one,
/// else a block of its digits (one is part of the struct).
constexpr std::uint64_t int_bytes(std::uint64_t value) {
  if (value <= kLargestSharedInt) return 0;
  const std::uint64_t digits = value >> 30 == 0 ? 1 : value >> 60 == 0 ? 2 : 3;
  const std::uint64_t size = kDigitsOffset + digits * sizeof(digit);
  return rounded(size > sizeof(PyLongObject) ? size : sizeof(PyLongObject));
}

/// An int of up to 64 bits whose value is not looked at: a bound.
inline constexpr std::uint64_t kIndexBytes = int_bytes(~std::uint64_t{0});

/// A tuple of n items.
constexpr std::uint64_t tuple_bytes(std::uint64_t n) {
  return rounded(kCollectorHeader + sizeof(PyTupleObject) + (n - 1) * sizeof(PyObject*));
}

/// A list, without its items: the object, and its item array's own block.
inline constexpr std::uint64_t kListBytes =
    rounded(kCollectorHeader + sizeof(PyListObject)) + kBlockOverhead;

/// The table of a dict of 2^log2_slots slots: its header, one index per
/// slot (1, 2, 4 or 8 bytes as the slots grow) and entries (hash, key,
/// value) for two thirds of the slots.
constexpr std::uint64_t dict_table_bytes(unsigned log2_slots) {
  constexpr std::uint64_t kHeader = 32;
  constexpr std::uint64_t kEntry = 3 * sizeof(void*);
  const std::uint64_t slots = std::uint64_t{1} << log2_slots;
  const std::uint64_t index = log2_slots < 8 ? 1 : log2_slots < 16 ? 2 : log2_slots < 32 ? 4 : 8;
  return rounded(kHeader + slots * index + (slots << 1) / 3 * kEntry);
}

/// The most a new dict of `items` distinct keys takes while they are
/// inserted one by one, each with `per_item` bytes of objects of its own
/// (key and value) made as it goes in. The table starts at 8 slots; when
/// its usable two thirds are full it is replaced by one of the smallest
/// power of two of slots at least three times the items (as in CPython 3.11
/// to 3.13), and both tables are held while the items move over. So the
/// peak is either then, with the items so far, or at the end, with all of
/// them and the last table. The objects are counted an eighth over: the
/// interpreter's small-object allocator takes 2 to 9% more than they hold
/// where building the form from Python lists left its pools partly used.
constexpr Bytes dict_bytes(std::uint64_t items, std::uint64_t per_item) {
  const std::uint64_t objects = per_item + per_item / 8;
  unsigned log2_slots = 3;
  Bytes peak;
  while (log2_slots < 62 && ((std::uint64_t{1} << log2_slots) << 1) / 3 < items) {
    const std::uint64_t used = ((std::uint64_t{1} << log2_slots) << 1) / 3;
    const std::uint64_t old_table = dict_table_bytes(log2_slots);
    while ((std::uint64_t{1} << log2_slots) < 3 * used) ++log2_slots;
    const Bytes resize =
        Bytes::of(used, objects) + Bytes(old_table) + Bytes(dict_table_bytes(log2_slots));
    if (peak.value() < resize.value()) peak = resize;
  }
  const Bytes end = Bytes::of(items, objects) + Bytes(dict_table_bytes(log2_slots));
  if (peak.value() < end.value()) peak = end;
  return peak + Bytes(rounded(sizeof(PyDictObject) + kCollectorHeader));
}

/// The names an export of `shape` may use: two per entry at most.
constexpr std::uint64_t used_names(const ExportShape& shape) {
  return std::min(shape.names, Bytes::of(shape.entries, 2).value());
}

/// A list of floats: per item its slot and its float, per list the list.
inline constexpr ObjectCosts kFloatListCosts{.per_entry = sizeof(PyObject*) + kFloatBytes,
                                             .per_list = kListBytes};

}  // namespace vf::py
