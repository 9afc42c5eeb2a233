#include "binding/name_input.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "binding/buffer_input.hpp"
#include "binding/budgeted_growth.hpp"
#include "binding/convert.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {
namespace {

/// An integer item names a binary index by itself; anything that is a
/// sequence (a list, a tuple, a numpy row) is taken as an entry of numbers.
bool is_plain_item(PyObject* item) {
  if (PyLong_Check(item)) return true;
  return !PySequence_Check(item) && PyIndex_Check(item);
}

/// A plain name among pairs.
[[noreturn]] void raise_mixed(const char* table_name, std::size_t b, PyObject* item) {
  PyErr_Format(PyExc_ValueError, "%s[%zu] = %R is not a pair like %s[0]", table_name, b, item,
               table_name);
  throw PythonErrorSet{};
}

/// An entry of more numbers than a pair: read as a pair, it would name a
/// variable it does not mean (and merge distinct ones).
[[noreturn]] void raise_long(const char* table_name, std::size_t b, std::size_t numbers) {
  PyErr_Format(PyExc_ValueError, "%s[%zu] holds %zu numbers, not two", table_name, b, numbers);
  throw PythonErrorSet{};
}

/// Reads an entry's numbers, all checked as indices, keeping the first two.
/// Returns how many there were.
std::size_t read_entry(PyObject* entry, BinaryName& name) {
  std::uint64_t numbers[2] = {0, 0};
  std::size_t count = 0;
  if (PyList_CheckExact(entry) || PyTuple_CheckExact(entry)) {
    // In place, re-measured each step: __index__ may change a list.
    const bool is_list = PyList_CheckExact(entry);
    auto size = [&] { return is_list ? PyList_GET_SIZE(entry) : PyTuple_GET_SIZE(entry); };
    for (Py_ssize_t i = 0; i < size(); ++i, ++count) {
      OwnedRef item =
          OwnedRef::borrow(is_list ? PyList_GET_ITEM(entry, i) : PyTuple_GET_ITEM(entry, i));
      const std::uint64_t value = to_index(item.get());
      if (count < 2) numbers[count] = value;
    }
  } else {
    const std::vector<std::uint64_t> all = to_index_list(entry);
    count = all.size();
    for (std::size_t k = 0; k < 2 && k < count; ++k) numbers[k] = all[k];
  }
  name = {numbers[0], numbers[1]};
  return count;
}

NameTable plain_table(const std::vector<std::uint64_t>& numbers, const char* table_name) {
  require_memory(kReadingArguments, vector_bytes<BinaryName>(numbers.size()));
  std::vector<BinaryName> names(numbers.size());
  for (std::size_t b = 0; b < names.size(); ++b) names[b] = {numbers[b], 0};
  return NameTable::plain(std::move(names), table_name);
}

/// A table of pairs from its iterator, the first entry already taken.
NameTable read_pairs(PyObject* table, OwnedRef iterator, OwnedRef first,
                     const char* table_name) {
  std::vector<BinaryName> names;
  std::vector<NameTable::ShortEntry> short_entries;
  reserve_for(names, table);
  for (OwnedRef item = std::move(first); item;
       item = OwnedRef::steal(PyIter_Next(iterator.get()))) {
    const std::size_t b = names.size();
    if (is_plain_item(item.get())) raise_mixed(table_name, b, item.get());
    BinaryName name{0, 0};
    const std::size_t numbers = read_entry(item.get(), name);
    if (numbers > 2) raise_long(table_name, b, numbers);
    if (numbers < 2) push_within_budget(short_entries, {b, static_cast<std::uint8_t>(numbers)});
    push_within_budget(names, name);
  }
  if (PyErr_Occurred()) throw PythonErrorSet{};
  return NameTable::pairs(std::move(names), short_entries, table_name);
}

/// A sequence: plain names when its first item is an integer, else pairs.
NameTable read_sequence(PyObject* table, const char* table_name) {
  if (PyUnicode_Check(table)) raise(PyExc_TypeError, "a str cannot be converted into a vector");
  if (!PySequence_Check(table)) raise_type_mismatch(table, "Sequence");
  OwnedRef iterator = require(PyObject_GetIter(table));
  OwnedRef first = OwnedRef::steal(PyIter_Next(iterator.get()));
  if (!first) {
    if (PyErr_Occurred()) throw PythonErrorSet{};
    return NameTable::pairs({}, {}, table_name);
  }
  if (!is_plain_item(first.get()))
    return read_pairs(table, std::move(iterator), std::move(first), table_name);
  // Plain names are an index list, read again from the start.
  iterator.reset();
  first.reset();
  return plain_table(to_index_list(table), table_name);
}

}  // namespace

NameTable to_name_table(PyObject* object, const char* table_name) {
  if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
    if (auto numbers = read_index_buffer(object)) return plain_table(*numbers, table_name);
    if (auto read = read_index_buffer_pairs(object)) {
      if (read->columns > 2 && !read->pairs.empty()) raise_long(table_name, 0, read->columns);
      std::vector<NameTable::ShortEntry> short_entries;
      if (read->columns < 2) {
        reserve_within_budget(short_entries, read->pairs.size());
        for (std::size_t b = 0; b < read->pairs.size(); ++b)
          short_entries.push_back({b, static_cast<std::uint8_t>(read->columns)});
      }
      return NameTable::pairs(std::move(read->pairs), short_entries, table_name);
    }
  }
  return read_sequence(object, table_name);
}

}  // namespace vf::py
