#pragma once
#include "binding/python.hpp"

namespace vf::py {

/// A module function or method taking vectorcall arguments
/// (METH_FASTCALL | METH_KEYWORDS).
using FastcallFunction = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

/// The method-table entry of such a function. The docstring begins with its
/// text signature, "name(params)\n--\n\n": veltranefunc's end there, the
/// sibling's go on to explain the function.
inline PyMethodDef fastcall_def(const char* name, FastcallFunction function,
                                const char* text_signature) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
          METH_FASTCALL | METH_KEYWORDS, text_signature};
}

}  // namespace vf::py
