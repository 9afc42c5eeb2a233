#pragma once
// Python errors as C++ exceptions: a C API call that fails has already set
// the Python error, so the C++ side only needs to unwind to the entry
// point's guard, which returns NULL with that error in place.

#include <string>

#include "binding/ref.hpp"

namespace vf::py {

/// Thrown when a Python exception is set and the call must end with it.
struct PythonErrorSet {};

/// A new reference from a C API call, or PythonErrorSet when it is NULL.
inline OwnedRef require(PyObject* new_reference) {
  if (new_reference == nullptr) throw PythonErrorSet{};
  return OwnedRef::steal(new_reference);
}

/// A C API status, or PythonErrorSet when it is -1.
inline int require(int status) {
  if (status == -1) throw PythonErrorSet{};
  return status;
}

/// Sets a Python exception of the given type and unwinds.
[[noreturn]] void raise(PyObject* exception_type, const char* message);

/// Raises TypeError("'<type of object>' object cannot be converted to
/// '<target>'"), naming the type by its qualified name.
[[noreturn]] void raise_type_mismatch(PyObject* object, const char* target);

}  // namespace vf::py
