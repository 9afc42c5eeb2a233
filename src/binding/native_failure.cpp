#include "binding/native_failure.hpp"

#include "binding/python.hpp"

namespace vf::py {
namespace {

constexpr const char* kDoc =
    "Raised when native code called from Python fails.\n\n"
    "Like SystemExit, it derives from BaseException rather than Exception, so\n"
    "that it usually travels all the way up the stack and ends the interpreter.";

// Created once, at the first failure, and kept for the life of the process.
PyObject* native_failure_class() {
  static PyObject* cls = nullptr;
  if (cls == nullptr)
    cls = PyErr_NewExceptionWithDoc("veltranefunc_runtime.NativeFailure", kDoc,
                                    PyExc_BaseException, nullptr);
  return cls;
}

}  // namespace

void raise_native_failure(const char* message) noexcept {
  PyObject* cls = native_failure_class();
  if (cls != nullptr) PyErr_SetString(cls, message);
}

}  // namespace vf::py
