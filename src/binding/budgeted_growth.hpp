#pragma once
// Vectors filled item by item from Python iterables, whose length is known
// only as a hint: the memory budget is asked before each time they grow.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "binding/convert.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {

/// Reserves `count` items once the budget allows it.
template <class T>
void reserve_within_budget(std::vector<T>& out, std::size_t count) {
  require_memory(kReadingArguments, vector_bytes<T>(count));
  out.reserve(count);
}

/// Appends `item`; a full vector doubles, as push_back would, once the
/// budget allows it.
template <class T>
void push_within_budget(std::vector<T>& out, const T& item) {
  if (out.size() == out.capacity())
    reserve_within_budget(out, std::max<std::size_t>(2 * out.capacity(), 16));
  out.push_back(item);
}

/// Reserves room for the items an iterable says it will yield: all of them
/// for an exact list or tuple, else at most 2^20 (a __len__ may lie).
template <class T>
void reserve_for(std::vector<T>& out, PyObject* iterable) {
  if (PyList_CheckExact(iterable) || PyTuple_CheckExact(iterable)) {
    reserve_within_budget(out, static_cast<std::size_t>(PySequence_Fast_GET_SIZE(iterable)));
    return;
  }
  const Py_ssize_t hint = PyObject_LengthHint(iterable, 0);
  if (hint < 0) throw PythonErrorSet{};
  reserve_within_budget(out, std::min<std::size_t>(static_cast<std::size_t>(hint),
                                                   std::size_t{1} << 20));
}

}  // namespace vf::py
