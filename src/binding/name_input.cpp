#include "binding/name_input.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "binding/buffer_input.hpp"
#include "binding/convert.hpp"
#include "binding/sequence_input.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {
namespace {

/// An integer item names a binary index by itself; anything that is a
/// sequence (a list, a tuple, a numpy row) is taken as an entry of numbers.
bool is_plain_item(PyObject* item) {
  if (PyLong_Check(item)) return true;
  return !PySequence_Check(item) && PyIndex_Check(item);
}

[[noreturn]] void raise_mixed(const char* table_name, std::size_t b, PyObject* item,
                              bool table_plain) {
  PyErr_Format(PyExc_ValueError, "%s[%zu] = %R is not %s like %s[0]", table_name, b, item,
               table_plain ? "a plain name" : "a pair", table_name);
  throw PythonErrorSet{};
}

/// Reads an entry's numbers, all checked as indices, keeping the first two.
/// Returns how many there were, up to two.
std::uint8_t read_entry(PyObject* entry, BinaryName& name) {
  std::uint64_t numbers[2] = {0, 0};
  std::size_t count = 0;
  if (PyList_CheckExact(entry) || PyTuple_CheckExact(entry)) {
    // In place, re-measured each step: __index__ may change a list.
    const bool is_list = PyList_CheckExact(entry);
    auto size = [&] { return is_list ? PyList_GET_SIZE(entry) : PyTuple_GET_SIZE(entry); };
    for (Py_ssize_t i = 0; i < size(); ++i, ++count) {
      OwnedRef item = OwnedRef::borrow(is_list ? PyList_GET_ITEM(entry, i) : PyTuple_GET_ITEM(entry, i));
      const std::uint64_t value = to_index(item.get());
      if (count < 2) numbers[count] = value;
    }
  } else {
    const std::vector<std::uint64_t> all = to_index_list(entry);
    count = all.size();
    for (std::size_t k = 0; k < 2 && k < count; ++k) numbers[k] = all[k];
  }
  name = {numbers[0], numbers[1]};
  return static_cast<std::uint8_t>(std::min<std::size_t>(count, 2));
}

NameTable read_sequence(PyObject* object, const char* table_name) {
  enum class Kind { kUnknown, kPlain, kPairs } kind = Kind::kUnknown;
  std::vector<NameTable::ShortEntry> short_entries;
  std::size_t b = 0;
  std::vector<BinaryName> names = to_vector<BinaryName>(object, [&](PyObject* item) {
    const bool plain = is_plain_item(item);
    if (kind == Kind::kUnknown) kind = plain ? Kind::kPlain : Kind::kPairs;
    if (plain != (kind == Kind::kPlain)) {
      // An item that is neither an integer nor a sequence is the item's own
      // TypeError, as in any other index table.
      if (!plain && !PySequence_Check(item)) to_index(item);
      raise_mixed(table_name, b, item, kind == Kind::kPlain);
    }
    BinaryName name{0, 0};
    if (plain) {
      name.first = to_index(item);
    } else if (const std::uint8_t numbers = read_entry(item, name); numbers < 2) {
      short_entries.push_back({b, numbers});
    }
    ++b;
    return name;
  });
  if (kind == Kind::kPlain) return NameTable::plain(std::move(names), table_name);
  return NameTable::pairs(std::move(names), short_entries, table_name);
}

}  // namespace

NameTable to_name_table(PyObject* object, const char* table_name) {
  if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
    if (auto numbers = read_index_buffer(object)) {
      require_memory(kReadingArguments, vector_bytes<BinaryName>(numbers->size()));
      std::vector<BinaryName> names(numbers->size());
      for (std::size_t b = 0; b < names.size(); ++b) names[b] = {(*numbers)[b], 0};
      return NameTable::plain(std::move(names), table_name);
    }
    if (auto read = read_index_buffer_pairs(object)) {
      std::vector<NameTable::ShortEntry> short_entries;
      if (read->columns < 2)
        for (std::size_t b = 0; b < read->pairs.size(); ++b)
          short_entries.push_back({b, static_cast<std::uint8_t>(read->columns)});
      return NameTable::pairs(std::move(read->pairs), short_entries, table_name);
    }
  }
  return read_sequence(object, table_name);
}

}  // namespace vf::py
