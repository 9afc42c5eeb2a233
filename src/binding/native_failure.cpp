#include "binding/native_failure.hpp"

#include "binding/python.hpp"

namespace vf::py {
namespace {

constexpr const char* kName = "veltranefunc_runtime.NativeFailure";
constexpr const char* kDoc =
    "Raised when native code called from Python fails.\n\n"
    "Like SystemExit, it derives from BaseException rather than Exception, so\n"
    "that it usually travels all the way up the stack and ends the interpreter.";

/// The class of the interpreter, kept in its state dict under the class's
/// own name (a key no module attribute shows): both extension modules link
/// this file, and a failure of either must be caught by the same `except`.
PyObject* shared_class() {
  PyObject* shared = PyInterpreterState_GetDict(PyInterpreterState_Get());  // borrowed
  PyObject* cls = shared != nullptr ? PyDict_GetItemString(shared, kName) : nullptr;
  if (cls != nullptr) {
    Py_INCREF(cls);
    return cls;
  }
  cls = PyErr_NewExceptionWithDoc(kName, kDoc, PyExc_BaseException, nullptr);
  if (cls != nullptr && shared != nullptr && PyDict_SetItemString(shared, kName, cls) != 0)
    Py_CLEAR(cls);
  return cls;
}

// Found or created at this module's first failure, and kept for the life of
// the process.
PyObject* native_failure_class() {
  static PyObject* cls = nullptr;
  if (cls == nullptr) cls = shared_class();
  return cls;
}

}  // namespace

void raise_native_failure(const char* message) noexcept {
  PyObject* cls = native_failure_class();
  if (cls != nullptr) PyErr_SetString(cls, message);
}

}  // namespace vf::py
