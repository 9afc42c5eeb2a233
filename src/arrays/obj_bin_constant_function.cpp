// Entry point of the constant that obj_bin drops.

#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "qubo/obj_bin_constant.hpp"

namespace vf::py {
namespace {

PyObject* obj_bin_constant(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<3> kSignature{"obj_bin_constant()",
                                             {"quad", "lin", "variable_range"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    // CAUTION: converting variable_range runs Python code; the borrows keep
    // quad and lin unchanged meanwhile.
    const auto quad = bound.object<ImportedQuad>(0);
    const auto lin = bound.object<ImportedLin>(1);
    const auto variable_range = bound.coef_table(2);
    return require(
        PyFloat_FromDouble(vf::obj_bin_constant(quad.value(), lin.value(), variable_range)));
  });
}

}  // namespace

PyMethodDef obj_bin_constant_def = fastcall_def(
    "obj_bin_constant", obj_bin_constant, doc::obj_bin_constant);

}  // namespace vf::py
