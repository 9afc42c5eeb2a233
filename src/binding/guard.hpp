#pragma once
// The failure guard around every entry point. Whatever the body throws is
// caught here, once, and turned into a Python exception:
//   PythonErrorSet     -> the error already set is returned as is
//   std::bad_alloc     -> MemoryError, with the message of the module's own
//                         kind, MemoryShortfall)
//   vf::NativeError    -> report on stderr, NativeFailure(message)
//   std::exception     -> report on stderr, NativeFailure(what())
//   anything else      -> report on stderr, NativeFailure(fixed text)
// except a forced unwind (platform/forced_unwind.hpp), which goes on through:
// the thread is being ended without the interpreter lock. For that reason
// the guards are not noexcept, and they bind its null handler reference on
// purpose (see VF_FORCED_UNWIND_PASSES).

#include "binding/interpreter_lock.hpp"
#include "binding/ref.hpp"
#include "platform/forced_unwind.hpp"

namespace vf::py {

/// Sets the Python error for the exception being handled. Call only from a
/// catch block, never for a forced unwind (it would go on from here).
void set_error_from_current_exception();

/// Runs an entry point's body, which returns the result as an OwnedRef.
template <class Body>
VF_FORCED_UNWIND_PASSES PyObject* guard(Body&& body) {
  const EntryThreadState entry;
  try {
    return body().release();
  } catch (const vf::ForcedUnwind&) {
    throw;
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

/// The same for slots that answer 0 on success and -1 on failure.
template <class Body>
VF_FORCED_UNWIND_PASSES int guard_status(Body&& body) {
  const EntryThreadState entry;
  try {
    body();
    return 0;
  } catch (const vf::ForcedUnwind&) {
    throw;
  } catch (...) {
    set_error_from_current_exception();
    return -1;
  }
}

}  // namespace vf::py
