#include "binding/errors.hpp"

namespace vf::py {

void raise(PyObject* exception_type, const char* message) {
  PyErr_SetString(exception_type, message);
  throw PythonErrorSet{};
}

void raise_type_mismatch(PyObject* object, const char* target) {
  OwnedRef name = OwnedRef::steal(PyType_GetQualName(Py_TYPE(object)));
  const char* type_name = name ? PyUnicode_AsUTF8(name.get()) : nullptr;
  if (type_name == nullptr) {
    PyErr_Clear();
    type_name = "<failed to extract type name>";
  }
  PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to '%s'", type_name, target);
  throw PythonErrorSet{};
}

}  // namespace vf::py
