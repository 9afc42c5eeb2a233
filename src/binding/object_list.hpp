#pragma once
// Conversion of a sequence of Lin or Quad objects, each held under a shared
// borrow. The same object may appear more than once: each occurrence is one
// more reader.
//
// CAUTION: runs Python code. A sequence that is not an exact list or tuple
// is iterated first (its __iter__ can reach anything); once the items are
// in hand, checking and borrowing them runs none.

#include <cstddef>
#include <vector>

#include "binding/borrow.hpp"
#include "binding/convert.hpp"
#include "binding/errors.hpp"
#include "binding/value_object.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {

/// The items of a sequence of Object, their types checked but nothing
/// native allocated yet: a caller can check its other arguments (a list
/// that should be as long, say) before the items are borrowed.
template <class Object>
class ObjectSequence {
 public:
  explicit ObjectSequence(PyObject* object) {
    if (PyUnicode_Check(object)) raise(PyExc_TypeError, "a str cannot be converted into a vector");
    if (!PySequence_Check(object)) raise_type_mismatch(object, "Sequence");
    // A list or tuple as it stands, anything else as a new list of its items.
    items_ = require(PySequence_Fast(object, "expected a sequence"));
    PyObject** item = PySequence_Fast_ITEMS(items_.get());
    for (std::size_t i = 0; i < size(); ++i) cast_object<Object>(item[i]);
  }

  std::size_t size() const {
    return static_cast<std::size_t>(PySequence_Fast_GET_SIZE(items_.get()));
  }

  /// Every item under a shared borrow, once the budget allows their list
  /// and `per_item` more bytes for each (what the caller keeps beside it).
  std::vector<SharedBorrow<Object>> borrow(std::size_t per_item = 0) const {
    const std::size_t n = size();
    require_memory(kReadingArguments, Bytes::of(n, sizeof(SharedBorrow<Object>) + per_item));
    PyObject** item = PySequence_Fast_ITEMS(items_.get());
    std::vector<SharedBorrow<Object>> out;
    out.reserve(n);
    // Checked again: an exact list is held as it stands, and whatever Python
    // code ran since it was read may have put something else in it.
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(cast_object<Object>(item[i]));
    return out;
  }

  static ObjectSequence read(PyObject* object) { return ObjectSequence(object); }

 private:
  OwnedRef items_;
};

template <class Object>
std::vector<SharedBorrow<Object>> to_object_list(PyObject* object) {
  return ObjectSequence<Object>(object).borrow();
}

}  // namespace vf::py
