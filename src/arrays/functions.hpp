#pragma once
// The functions of veltranefunc_arrays, registered in the order of
// kFunctions in arrays/module.cpp.

#include "binding/python.hpp"

namespace vf::py {

extern PyMethodDef quad_tocoo_def;
extern PyMethodDef quad_tovectors_def;
extern PyMethodDef quad_fromcoo_def;
extern PyMethodDef layout_bin_def;
extern PyMethodDef obj_bin_constant_def;
extern PyMethodDef decode_bin_def;
extern PyMethodDef add_lin_list_def;
extern PyMethodDef add_quad_list_def;
extern PyMethodDef penalty_eq_def;
extern PyMethodDef penalty_ineq_def;
extern PyMethodDef expand_bin_def;
extern PyMethodDef to_bqm_def;
extern PyMethodDef quad_energies_def;
extern PyMethodDef rows_values_def;

}  // namespace vf::py
