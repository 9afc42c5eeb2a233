#pragma once
// The failure guard around every entry point. Whatever the body throws is
// caught here, once, and turned into a Python exception:
//   PythonErrorSet     -> the error already set is returned as is
//   MemoryShortfall    -> MemoryError(what the result needed, what was there)
//   std::bad_alloc     -> MemoryError
//   vf::NativeError    -> report on stderr, NativeFailure(message)
//   std::exception     -> report on stderr, NativeFailure(what())
//   anything else      -> report on stderr, NativeFailure(fixed text)

#include "binding/ref.hpp"

namespace vf::py {

/// Sets the Python error for the exception being handled. Call only from a
/// catch block.
void set_error_from_current_exception() noexcept;

/// Runs an entry point's body, which returns the result as an OwnedRef.
template <class Body>
PyObject* guard(Body&& body) noexcept {
  try {
    return body().release();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

/// The same for slots that answer 0 on success and -1 on failure.
template <class Body>
int guard_status(Body&& body) noexcept {
  try {
    body();
    return 0;
  } catch (...) {
    set_error_from_current_exception();
    return -1;
  }
}

}  // namespace vf::py
