#pragma once
// Reading a Python sequence item by item into a vector, with the budget
// asked before the vector grows.

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "binding/collector.hpp"
#include "binding/errors.hpp"

namespace vf::py {

inline constexpr const char* kStrRefusal = "a str cannot be converted into a vector";
inline constexpr std::size_t kMaxReserveHint = std::size_t{1} << 24;

/// Calls convert_item on every item of a sequence, in iteration order.
template <class Item, class ConvertItem>
std::vector<Item> to_vector(PyObject* object, ConvertItem convert_item) {
  if (PyUnicode_Check(object)) raise(PyExc_TypeError, kStrRefusal);
  if (!PySequence_Check(object)) raise_type_mismatch(object, "Sequence");

  Collector<Item> out;
  // Exact lists and tuples are read in place. A list is re-measured on every
  // step, as its iterator does, because converting an item can run Python
  // code that shrinks (or grows) it.
  if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
    const bool is_list = PyList_CheckExact(object);
    auto size = [&] { return is_list ? PyList_GET_SIZE(object) : PyTuple_GET_SIZE(object); };
    out.reserve(static_cast<std::size_t>(size()));
    for (Py_ssize_t i = 0; i < size(); ++i) {
      PyObject* item = is_list ? PyList_GET_ITEM(object, i) : PyTuple_GET_ITEM(object, i);
      // Turning an exact int or float into a number runs no Python code, so
      // nothing can free the item meanwhile; any other item is held while it
      // converts. Most items are numbers: they skip the reference count.
      if (std::is_arithmetic_v<Item> && (PyFloat_CheckExact(item) || PyLong_CheckExact(item))) {
        out.push_back(convert_item(item));
      } else {
        OwnedRef held = OwnedRef::borrow(item);
        out.push_back(convert_item(held.get()));
      }
    }
    return std::move(out.items());
  }

  // A range knows its length. Any other __len__ is only a hint: it may
  // report far more than the sequence yields, so beyond kMaxReserveHint
  // items the vector grows as items arrive.
  const Py_ssize_t reported = PySequence_Size(object);
  std::size_t reserved = 0;
  if (reported < 0) {
    PyErr_Clear();
  } else {
    reserved = static_cast<std::size_t>(reported);
    if (!PyRange_Check(object)) reserved = std::min(reserved, kMaxReserveHint);
    out.reserve(reserved);
  }
  OwnedRef iterator = require(PyObject_GetIter(object));
  while (OwnedRef item = OwnedRef::steal(PyIter_Next(iterator.get()))) {
    out.push_back(convert_item(item.get()));
    item.reset();  // the lock is held here
  }
  if (PyErr_Occurred()) throw PythonErrorSet{};
  // A hint that overstated the length by more than half gives its surplus
  // back. An honest sequence fills its reservation and is never copied
  // again; a smaller overstatement keeps no more spare room than growing
  // would have left.
  if (out.items().size() < reserved / 2) out.items().shrink_to_fit();
  return std::move(out.items());
}

}  // namespace vf::py
