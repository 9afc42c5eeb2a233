#pragma once
// A two-dimensional buffer of doubles read in place: rows of values, such as
// a numpy float64 array in C order.

#include "binding/errors.hpp"
#include "qubo/evaluate.hpp"

namespace vf::py {

/// Holds a buffer view of an object for as long as it lives, so the memory
/// that `matrix()` points into stays valid and unchanged in layout.
class ValueBuffer {
 public:
  /// TypeError when the object has no buffer; ValueError, naming the
  /// argument `name`, when the buffer is not two-dimensional, not in C order,
  /// or its items are not float64 in this machine's byte order.
  ValueBuffer(PyObject* object, const char* name);
  ValueBuffer(const ValueBuffer&) = delete;
  ValueBuffer& operator=(const ValueBuffer&) = delete;
  ~ValueBuffer() { PyBuffer_Release(&view_); }

  const ValueMatrix& matrix() const { return matrix_; }

 private:
  Py_buffer view_{};
  ValueMatrix matrix_{};
};

}  // namespace vf::py
