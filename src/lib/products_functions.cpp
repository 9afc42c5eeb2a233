// Entry points of the products and squares.

#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "lib/functions.hpp"
#include "products/square.hpp"
#include "types/lin_object.hpp"
#include "types/quad_object.hpp"

namespace vf::py {
namespace {

PyObject* pow_lin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<1> kSignature{"pow_lin()", {"lin"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin = bound.object<LinObject>(0);
    return create_object<QuadObject>(vf::pow_lin(lin.value()));
  });
}

}  // namespace

PyMethodDef pow_lin_def = fastcall_def("pow_lin", pow_lin, "pow_lin(lin)\n--\n\n");

}  // namespace vf::py
