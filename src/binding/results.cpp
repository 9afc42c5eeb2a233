#include "binding/results.hpp"

#include <span>

#include "binding/object_costs.hpp"

namespace vf::py {
namespace {

PyObject* item(float value) { return PyFloat_FromDouble(static_cast<double>(value)); }
PyObject* item(std::uint64_t value) { return PyLong_FromUnsignedLongLong(value); }

template <class Value>
OwnedRef list_of(const Value* values, std::size_t count) {
  OwnedRef list = require(PyList_New(static_cast<Py_ssize_t>(count)));
  for (std::size_t i = 0; i < count; ++i)
    PyList_SET_ITEM(list.get(), i, require(item(values[i])).release());
  return list;
}

template <class Value>
OwnedRef list_of_lists(const std::vector<std::vector<Value>>& rows) {
  OwnedRef list = require(PyList_New(static_cast<Py_ssize_t>(rows.size())));
  for (std::size_t i = 0; i < rows.size(); ++i)
    PyList_SET_ITEM(list.get(), i, list_of(rows[i].data(), rows[i].size()).release());
  return list;
}

template <class Value>
OwnedRef list_of_lists(const Ragged<Value>& rows) {
  OwnedRef list = require(PyList_New(static_cast<Py_ssize_t>(rows.size())));
  for (std::size_t i = 0; i < rows.size(); ++i)
    PyList_SET_ITEM(list.get(), i, list_of(rows[i].data(), rows[i].size()).release());
  return list;
}

/// The items of a list: their slots and their objects. Ints are counted
/// one by one: most take one digit, and the smallest are shared, not made.
Bytes items_bytes(std::span<const float> values) { return kFloatListCosts.of(values.size(), 0); }

Bytes items_bytes(std::span<const std::uint64_t> values) {
  std::uint64_t ints = 0;  // cannot wrap: at most 48 bytes for each of far fewer than 2^58 items
  for (const std::uint64_t value : values) ints += int_bytes(value);
  return Bytes::of(values.size(), sizeof(PyObject*)) + Bytes(ints);
}

/// A list and the objects of its items.
template <class Value>
Bytes list_bytes(std::span<const Value> values) {
  return Bytes(kListBytes) + items_bytes(values);
}

template <class Value>
Bytes list_of_lists_bytes(const std::vector<std::vector<Value>>& rows) {
  Bytes bytes(kListBytes);
  for (const auto& row : rows) bytes += list_bytes(std::span<const Value>(row));
  return bytes + Bytes::of(rows.size(), sizeof(PyObject*));
}

/// A flat table's lists: each row's list without its items, then the items
/// all at once.
template <class Value>
Bytes list_of_lists_bytes(const Ragged<Value>& rows) {
  return Bytes(kListBytes) + Bytes::of(rows.size(), kListBytes + sizeof(PyObject*)) +
         items_bytes(rows.values());
}

}  // namespace

Bytes python_bytes(const std::vector<float>& values) {
  return list_bytes(std::span<const float>(values));
}
Bytes python_bytes(const std::vector<std::uint64_t>& values) {
  return list_bytes(std::span<const std::uint64_t>(values));
}
Bytes python_bytes(const std::vector<std::vector<float>>& rows) {
  return list_of_lists_bytes(rows);
}
Bytes python_bytes(const std::vector<std::vector<std::uint64_t>>& rows) {
  return list_of_lists_bytes(rows);
}
Bytes python_bytes(const Ragged<float>& rows) { return list_of_lists_bytes(rows); }
Bytes python_bytes(const Ragged<std::uint64_t>& rows) { return list_of_lists_bytes(rows); }

OwnedRef to_python(const std::vector<float>& values) {
  return list_of(values.data(), values.size());
}
OwnedRef to_python(const std::vector<std::uint64_t>& values) {
  return list_of(values.data(), values.size());
}
OwnedRef to_python(const std::vector<std::vector<float>>& rows) { return list_of_lists(rows); }
OwnedRef to_python(const std::vector<std::vector<std::uint64_t>>& rows) {
  return list_of_lists(rows);
}
OwnedRef to_python(const Ragged<float>& rows) { return list_of_lists(rows); }
OwnedRef to_python(const Ragged<std::uint64_t>& rows) { return list_of_lists(rows); }

OwnedRef found_position(bool found, std::size_t position) {
  OwnedRef index = require(PyLong_FromSize_t(position));
  OwnedRef pair = require(PyTuple_New(2));
  PyTuple_SET_ITEM(pair.get(), 0, OwnedRef::borrow(found ? Py_True : Py_False).release());
  PyTuple_SET_ITEM(pair.get(), 1, index.release());
  return pair;
}

OwnedRef dense_rows(const std::vector<float>& matrix, std::size_t n) {
  OwnedRef list = require(PyList_New(static_cast<Py_ssize_t>(n)));
  for (std::size_t r = 0; r < n; ++r)
    PyList_SET_ITEM(list.get(), r, list_of(matrix.data() + r * n, n).release());
  return list;
}

}  // namespace vf::py
