// Entry points of the QUBO assembly.

#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "lib/functions.hpp"
#include "qubo/obj_bin.hpp"
#include "types/lin_object.hpp"
#include "types/quad_object.hpp"

namespace vf::py {
namespace {

PyObject* obj_bin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<5> kSignature{
        "obj_bin()", {"quad", "lin", "index_binindptr", "variable_A", "variable_range"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    // CAUTION: converting the later arguments runs Python code (__index__,
    // __float__, __iter__); the borrows keep quad and lin unchanged meanwhile.
    const auto quad = bound.object<QuadObject>(0);
    const auto lin = bound.object<LinObject>(1);
    const auto index_binindptr = bound.index_list(2);
    const auto variable_A = bound.coef_table(3);
    const auto variable_range = bound.coef_table(4);
    return create_object<QuadObject>(
        vf::obj_bin(quad.value(), lin.value(), index_binindptr, variable_A, variable_range));
  });
}

}  // namespace

PyMethodDef obj_bin_def = fastcall_def(
    "obj_bin", obj_bin, "obj_bin(quad, lin, index_binindptr, variable_A, variable_range)\n--\n\n");

}  // namespace vf::py
