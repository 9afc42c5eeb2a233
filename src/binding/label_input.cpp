#include "binding/label_input.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "binding/buffer_input.hpp"
#include "binding/collector.hpp"
#include "binding/convert.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {
namespace {

/// A name of the label's pair, or nothing when it is not a non-negative
/// integer that fits 64 bits.
std::optional<std::uint64_t> name_part(PyObject* item) {
  OwnedRef integer = PyLong_CheckExact(item) ? OwnedRef::borrow(item)
                                             : OwnedRef::steal(PyNumber_Index(item));
  if (!integer) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonErrorSet{};
    PyErr_Clear();
    return std::nullopt;
  }
  const unsigned long long value = PyLong_AsUnsignedLongLong(integer.get());
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw PythonErrorSet{};
    PyErr_Clear();  // negative or too large: names nothing
    return std::nullopt;
  }
  return value;
}

std::optional<BinaryName> label_name(PyObject* label) {
  // The usual label, a tuple of two small ints, runs no Python code.
  if (PyTuple_CheckExact(label) && PyTuple_GET_SIZE(label) == 2 &&
      PyLong_CheckExact(PyTuple_GET_ITEM(label, 0)) && PyLong_CheckExact(PyTuple_GET_ITEM(label, 1))) {
    const auto first = name_part(PyTuple_GET_ITEM(label, 0));
    const auto second = name_part(PyTuple_GET_ITEM(label, 1));
    if (!first || !second) return std::nullopt;
    return BinaryName{*first, *second};
  }
  if (!PyTuple_Check(label) && !PyList_Check(label)) return std::nullopt;
  OwnedRef pair = require(PySequence_Tuple(label));  // a list may change under __index__
  if (PyTuple_GET_SIZE(pair.get()) != 2) return std::nullopt;
  const auto first = name_part(PyTuple_GET_ITEM(pair.get(), 0));
  if (!first) return std::nullopt;
  const auto second = name_part(PyTuple_GET_ITEM(pair.get(), 1));
  if (!second) return std::nullopt;
  return BinaryName{*first, *second};
}

/// An integer label names a binary index by itself.
bool is_plain_label(PyObject* label) {
  return PyLong_Check(label) || (!PySequence_Check(label) && PyIndex_Check(label));
}

std::optional<BinaryName> plain_label_name(PyObject* label) {
  if (!is_plain_label(label)) return std::nullopt;
  const auto number = name_part(label);
  if (!number) return std::nullopt;
  return BinaryName{*number, 0};
}

/// Numbers in bulk; a negative one leaves the labels to be read one by one,
/// which names it.
template <class Read>
auto read_bulk(Read&& read, PyObject* object) -> decltype(read(object)) {
  try {
    return read(object);
  } catch (const PythonErrorSet&) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw;
    PyErr_Clear();
    return std::nullopt;
  }
}

}  // namespace

ColumnLabels to_labels(PyObject* object) {
  if (PyUnicode_Check(object)) raise(PyExc_TypeError, "a str cannot be converted into a vector");
  ColumnLabels labels;
  if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
    if (auto numbers = read_bulk(read_index_buffer, object)) {
      require_memory(kReadingArguments, vector_bytes<BinaryName>(numbers->size()));
      labels.names.resize(numbers->size());
      for (std::size_t j = 0; j < numbers->size(); ++j) labels.names[j] = {(*numbers)[j], 0};
      labels.plain = true;
      return labels;
    }
    if (auto read = read_bulk(read_index_buffer_pairs, object); read && read->columns == 2) {
      labels.names = std::move(read->pairs);
      return labels;
    }
  }
  OwnedRef iterator = require(PyObject_GetIter(object));
  Collector<BinaryName> names;
  // A list's or tuple's length is known; any other is only a hint, and a
  // lying __len__ must not reserve gigabytes.
  if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
    names.reserve(static_cast<std::size_t>(PySequence_Fast_GET_SIZE(object)));
  } else {
    const Py_ssize_t hint = PyObject_LengthHint(object, 0);
    if (hint < 0) throw PythonErrorSet{};
    names.reserve(std::min<std::size_t>(static_cast<std::size_t>(hint), std::size_t{1} << 20));
  }
  bool first = true;
  while (OwnedRef label = OwnedRef::steal(PyIter_Next(iterator.get()))) {
    if (first) labels.plain = is_plain_label(label.get());
    first = false;
    const auto name = labels.plain ? plain_label_name(label.get()) : label_name(label.get());
    if (!name) {
      PyErr_Format(PyExc_ValueError, "labels[%zu] = %R names no binary index",
                   names.items().size(), label.get());
      throw PythonErrorSet{};
    }
    names.push_back(*name);
  }
  if (PyErr_Occurred()) throw PythonErrorSet{};
  labels.names = std::move(names.items());
  return labels;
}

}  // namespace vf::py
