#include "arrays/imported_quad.hpp"

namespace vf::py {
namespace {

PyTypeObject* quad_class = nullptr;  // a strong reference, never released

}  // namespace

PyTypeObject* ImportedQuad::type() { return quad_class; }

void import_quad_class() {
  if (quad_class != nullptr) return;
  OwnedRef module = require(PyImport_ImportModule("veltranefunc"));
  OwnedRef cls = require(PyObject_GetAttrString(module.get(), ImportedQuad::kName));
  if (!PyType_Check(cls.get()) ||
      reinterpret_cast<PyTypeObject*>(cls.get())->tp_basicsize != sizeof(QuadObject))
    raise(PyExc_ImportError, "veltranefunc_arrays needs the veltranefunc of its own build");
  quad_class = reinterpret_cast<PyTypeObject*>(cls.release());
}

}  // namespace vf::py
