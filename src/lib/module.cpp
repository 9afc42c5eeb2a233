// The module's initialiser: single-phase initialisation, one module object
// per process, refused in a second interpreter.

#include <atomic>
#include <cstdint>

#include "binding/errors.hpp"
#include "binding/guard.hpp"
#include "lib/functions.hpp"
#include "types/lin_object.hpp"
#include "types/quad_object.hpp"

namespace vf::py {
namespace {

// Registration order; __all__ lists the names in this order, after Lin and
// Quad.
PyMethodDef* const kFunctions[] = {
    &pow_lin_parallel_def,
    &pow_lin_def,
    &pow_cond_bin_def,
    &obj_bin_def,
    &where_list_def,
    &prod_lin_def,
    &times_coef_list_def,
    &times_lin_def,
    &times_coef_list_list_def,
    &times_quad_def,
    &add_lin_def,
    &add_quad_def,
    &quad_todict_def,
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "veltranefunc",
    "Sparse linear and quadratic expressions for QUBO models, with a native implementation.",
    0,        // no per-module state
    nullptr,  // functions are added as attributes during initialisation
    nullptr,  // single-phase initialisation: no slots
    nullptr,
    nullptr,
    nullptr,
};

std::atomic<std::int64_t> recorded_interpreter{-1};
PyObject* cached_module = nullptr;  // kept for the life of the process

void refuse_second_interpreter() {
  const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1) throw PythonErrorSet{};
  std::int64_t expected = -1;
  if (!recorded_interpreter.compare_exchange_strong(expected, id) && expected != id)
    raise(PyExc_ImportError, "veltranefunc does not support sub-interpreters");
}

/// Appends the name to __all__ (created if absent), then sets the attribute.
void add_name(PyObject* module, const char* name, PyObject* value) {
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  PyObject* all = PyDict_GetItemString(dict, "__all__");  // borrowed
  OwnedRef created;
  if (all == nullptr) {
    created = require(PyList_New(0));
    require(PyDict_SetItemString(dict, "__all__", created.get()));
    all = created.get();
  }
  OwnedRef text = require(PyUnicode_FromString(name));
  require(PyList_Append(all, text.get()));
  require(PyModule_AddObjectRef(module, name, value));
}

OwnedRef create_module() {
  OwnedRef module = require(PyModule_Create2(&module_def, 1013));
  add_name(module.get(), LinObject::kName, reinterpret_cast<PyObject*>(LinObject::type()));
  add_name(module.get(), QuadObject::kName, reinterpret_cast<PyObject*>(QuadObject::type()));
  OwnedRef module_name = require(PyModule_GetNameObject(module.get()));
  for (PyMethodDef* def : kFunctions) {
    OwnedRef function = require(PyCFunction_NewEx(def, module.get(), module_name.get()));
    add_name(module.get(), def->ml_name, function.get());
  }
  return module;
}

OwnedRef init_module() {
  refuse_second_interpreter();
  if (cached_module == nullptr) cached_module = create_module().release();
  return OwnedRef::borrow(cached_module);
}

}  // namespace
}  // namespace vf::py

PyMODINIT_FUNC PyInit_veltranefunc() {
  return vf::py::guard(vf::py::init_module);
}
