// Entry points of the products and squares.

#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "lib/functions.hpp"
#include "products/prod_lin.hpp"
#include "products/square.hpp"
#include "products/square_parallel.hpp"
#include "types/lin_object.hpp"
#include "types/quad_object.hpp"

namespace vf::py {
namespace {

PyObject* pow_lin_parallel(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<1> kSignature{"pow_lin_parallel()", {"lin"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin = bound.object<LinObject>(0);
    return create_object<QuadObject>(vf::pow_lin_parallel(lin.value()));
  });
}

PyObject* pow_lin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<1> kSignature{"pow_lin()", {"lin"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin = bound.object<LinObject>(0);
    return create_object<QuadObject>(vf::pow_lin(lin.value()));
  });
}

PyObject* pow_cond_bin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"pow_cond_bin()", {"lin", "c"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin = bound.object<LinObject>(0);
    const float c = bound.coef(1);  // CAUTION: runs Python code (__float__)
    return create_object<QuadObject>(vf::pow_cond_bin(lin.value(), c));
  });
}

PyObject* prod_lin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"prod_lin()", {"lin", "lin_"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin = bound.object<LinObject>(0);
    const auto lin_ = bound.object<LinObject>(1);
    return create_object<QuadObject>(vf::prod_lin(lin.value(), lin_.value()));
  });
}

}  // namespace

PyMethodDef pow_lin_parallel_def =
    fastcall_def("pow_lin_parallel", pow_lin_parallel, "pow_lin_parallel(lin)\n--\n\n");
PyMethodDef pow_lin_def = fastcall_def("pow_lin", pow_lin, "pow_lin(lin)\n--\n\n");
PyMethodDef pow_cond_bin_def =
    fastcall_def("pow_cond_bin", pow_cond_bin, "pow_cond_bin(lin, c)\n--\n\n");
PyMethodDef prod_lin_def = fastcall_def("prod_lin", prod_lin, "prod_lin(lin, lin_)\n--\n\n");

}  // namespace vf::py
