#pragma once
// The module's functions. Each entry is defined beside its wrapper, in the
// file of its subsystem; the module registers them in the order of
// kFunctions in module.cpp.

#include "binding/python.hpp"

namespace vf::py {

extern PyMethodDef pow_lin_parallel_def;
extern PyMethodDef pow_lin_def;
extern PyMethodDef pow_cond_bin_def;
extern PyMethodDef obj_bin_def;
extern PyMethodDef where_list_def;
extern PyMethodDef prod_lin_def;
extern PyMethodDef times_coef_list_def;
extern PyMethodDef times_lin_def;
extern PyMethodDef times_coef_list_list_def;
extern PyMethodDef times_quad_def;
extern PyMethodDef add_lin_def;
extern PyMethodDef add_quad_def;
extern PyMethodDef quad_todict_def;

}  // namespace vf::py
