// The module's initialiser: single-phase initialisation, one module object
// per process, refused in a sub-interpreter. It also hands its classes
// to veltranefunc_arrays, through a capsule that adds no module name.

#include "binding/errors.hpp"
#include "binding/guard.hpp"
#include "binding/module_init.hpp"
#include "lib/functions.hpp"
#include "lib/publish_types.hpp"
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

ProcessModule module(
    "veltranefunc",
    "Sparse linear and quadratic expressions for QUBO models, with a native implementation.");

OwnedRef init_module() {
  return module.import([] {}, [](PyObject* created) {
    add_name(created, LinObject::kName, reinterpret_cast<PyObject*>(LinObject::type()));
    add_name(created, QuadObject::kName, reinterpret_cast<PyObject*>(QuadObject::type()));
    add_functions(created, kFunctions);
    publish_types();
  });
}

}  // namespace
}  // namespace vf::py

PyMODINIT_FUNC PyInit_veltranefunc() {
  return vf::py::guard(vf::py::init_module);
}
