#include "arrays/imported_quad.hpp"

#include <cstring>
#include <string>

#include "binding/types_capsule.hpp"

namespace vf::py {
namespace {

// Strong references, never released.
PyTypeObject* lin_class = nullptr;
PyTypeObject* quad_class = nullptr;

[[noreturn]] void refuse(PyObject* module, const std::string& why) {
  OwnedRef shown = require(PyObject_Repr(module));
  const char* text = PyUnicode_AsUTF8(shown.get());
  if (text == nullptr) throw PythonErrorSet{};
  raise(PyExc_ImportError,
        ("veltranefunc_arrays needs the veltranefunc of its own build, but " + why +
         " (imported " + text + ")")
            .c_str());
}

/// The capsule's record, or nullptr when the state dict holds none of ours.
/// Only a capsule of our name is opened, and of it only the tag is read
/// before the tag is known to be ours.
const TypesCapsule* published_types() {
  PyObject* shared = PyInterpreterState_GetDict(PyInterpreterState_Get());  // borrowed
  PyObject* capsule = shared != nullptr ? PyDict_GetItemString(shared, kTypesCapsuleName)
                                        : nullptr;  // borrowed
  if (capsule == nullptr || !PyCapsule_IsValid(capsule, kTypesCapsuleName)) return nullptr;
  return static_cast<const TypesCapsule*>(PyCapsule_GetPointer(capsule, kTypesCapsuleName));
}

bool is_attribute(PyObject* module, const char* name, PyTypeObject* expected) {
  PyObject* value = PyObject_GetAttrString(module, name);
  if (value == nullptr) {
    PyErr_Clear();
    return false;
  }
  const bool same = value == reinterpret_cast<PyObject*>(expected);
  Py_DECREF(value);
  return same;
}

}  // namespace

PyTypeObject* ImportedLin::type() { return lin_class; }
PyTypeObject* ImportedQuad::type() { return quad_class; }

void import_quad_class() {
  if (quad_class != nullptr) return;
  OwnedRef module = require(PyImport_ImportModule("veltranefunc"));
  const TypesCapsule* types = published_types();
  if (types == nullptr) refuse(module.get(), "no native veltranefunc has published its types");
  if (std::strcmp(types->build_tag, build_tag()) != 0)
    refuse(module.get(), std::string("the one loaded is build ") + types->build_tag +
                             ", this module build " + build_tag());
  if (types->lin_size != sizeof(LinObject) || types->quad_size != sizeof(QuadObject))
    refuse(module.get(), "the one loaded lays out its objects differently");
  if (!is_attribute(module.get(), LinObject::kName, types->lin) ||
      !is_attribute(module.get(), QuadObject::kName, types->quad))
    refuse(module.get(), "the module imported is not the one that published its types");
  lin_class = reinterpret_cast<PyTypeObject*>(Py_NewRef(types->lin));
  quad_class = reinterpret_cast<PyTypeObject*>(Py_NewRef(types->quad));
  use_pool(types->pool);
}

}  // namespace vf::py
