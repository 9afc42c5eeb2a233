// The initialiser of veltranefunc_arrays: like veltranefunc's, single-phase,
// one module object per process, refused in a sub-interpreter. It imports
// veltranefunc, whose Quad objects its functions read.

#include "arrays/array_object.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "arrays/matrix_object.hpp"
#include "arrays/model_classes.hpp"
#include "binding/errors.hpp"
#include "binding/guard.hpp"
#include "binding/module_init.hpp"

namespace vf::py {
namespace {

PyMethodDef* const kFunctions[] = {
    &quad_tocoo_def,
    &quad_tovectors_def,
    &quad_fromcoo_def,
    &layout_bin_def,
    &obj_bin_constant_def,
    &decode_bin_def,
    &add_lin_list_def,
    &add_quad_list_def,
    &penalty_eq_def,
    &penalty_ineq_def,
    &expand_bin_def,
    &to_bqm_def,
    &quad_energies_def,
    &rows_values_def,
};

ProcessModule module(
    "veltranefunc_arrays",
    "Arrays for veltranefunc's forms: exports with the buffer protocol\n"
    "(quad_tocoo, quad_tovectors), forms from entries in any order\n"
    "(quad_fromcoo), sums of many forms (add_lin_list, add_quad_list),\n"
    "constraints in bulk (penalty_eq, penalty_ineq, expand_bin), the handoff\n"
    "to dimod (to_bqm) and the road back from a sampler (layout_bin,\n"
    "obj_bin_constant, decode_bin), evaluations on many samples\n"
    "(quad_energies, rows_values), and Model, a whole model that keeps its\n"
    "own books: labels, integers, named constraint blocks, decoding.");

// isinstance(a, collections.abc.Sequence) holds for an Array, as for the
// lists it stands in for: it has every method the ABC promises.
void register_sequence(PyObject* type) {
  OwnedRef abc = require(PyImport_ImportModule("collections.abc"));
  OwnedRef sequence = require(PyObject_GetAttrString(abc.get(), "Sequence"));
  require(PyObject_CallMethod(sequence.get(), "register", "O", type));
}

OwnedRef init_module() {
  return module.import(import_quad_class, [](PyObject* created) {
    add_name(created, "Array", reinterpret_cast<PyObject*>(array_type()));
    register_sequence(reinterpret_cast<PyObject*>(array_type()));
    add_functions(created, kFunctions);
    add_name(created, "Matrix", reinterpret_cast<PyObject*>(matrix_type()));
    add_model_classes(created);
  });
}

}  // namespace
}  // namespace vf::py

PyMODINIT_FUNC PyInit_veltranefunc_arrays() {
  return vf::py::guard(vf::py::init_module);
}
