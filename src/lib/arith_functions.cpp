// Entry points of the coefficient arithmetic.

#include "arith/add_lin.hpp"
#include "arith/add_quad.hpp"
#include "arith/scale.hpp"
#include "arith/where_list.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/results.hpp"
#include "lib/functions.hpp"
#include "types/lin_object.hpp"
#include "types/quad_object.hpp"

namespace vf::py {
namespace {

PyObject* where_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"where_list()", {"index_list", "index"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto index_list = bound.index_list(0);
    const auto index = bound.index(1);
    const FoundPosition result = vf::where_list(index_list, index);
    return found_position(result.found, result.position);
  });
}

PyObject* times_coef_list(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"times_coef_list()", {"a", "coef_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const float a = bound.coef(0);
    const auto coef_list = bound.coef_list(1);
    // The result has the argument's shape: its list costs what the argument's would.
    require_memory("times_coef_list", times_coef_list_need(coef_list.size()),
                   python_bytes(coef_list));
    return to_python(vf::times_coef_list(a, coef_list));
  });
}

PyObject* times_lin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"times_lin()", {"a", "lin"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const float a = bound.coef(0);
    const auto lin = bound.object<LinObject>(1);
    return create_object<LinObject>(vf::times_lin(a, lin.value()));
  });
}

PyObject* times_coef_list_list(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"times_coef_list_list()", {"a", "coef_list_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const float a = bound.coef(0);
    const auto coef_list_list = bound.coef_table(1);
    require_memory("times_coef_list_list", times_coef_list_list_need(coef_list_list),
                   python_bytes(coef_list_list));
    return to_python(vf::times_coef_list_list(a, coef_list_list));
  });
}

PyObject* times_quad(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"times_quad()", {"a", "quad"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const float a = bound.coef(0);
    const auto quad = bound.object<QuadObject>(1);
    return create_object<QuadObject>(vf::times_quad(a, quad.value()));
  });
}

PyObject* add_lin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<4> kSignature{"add_lin()", {"lin", "lin_", "a", "a_"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin = bound.object<LinObject>(0);
    const auto lin_ = bound.object<LinObject>(1);
    const float a = bound.coef(2);
    const float a_ = bound.coef(3);
    return create_object<LinObject>(vf::add_lin(lin.value(), lin_.value(), a, a_));
  });
}

PyObject* add_quad(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<4> kSignature{"add_quad()", {"quad", "quad_", "a", "a_"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto quad = bound.object<QuadObject>(0);
    const auto quad_ = bound.object<QuadObject>(1);
    const float a = bound.coef(2);
    const float a_ = bound.coef(3);
    return create_object<QuadObject>(vf::add_quad(quad.value(), quad_.value(), a, a_));
  });
}

}  // namespace

PyMethodDef where_list_def =
    fastcall_def("where_list", where_list, "where_list(index_list, index)\n--\n\n");
PyMethodDef times_coef_list_def =
    fastcall_def("times_coef_list", times_coef_list, "times_coef_list(a, coef_list)\n--\n\n");
PyMethodDef times_lin_def = fastcall_def("times_lin", times_lin, "times_lin(a, lin)\n--\n\n");
PyMethodDef times_coef_list_list_def =
    fastcall_def("times_coef_list_list", times_coef_list_list,
                 "times_coef_list_list(a, coef_list_list)\n--\n\n");
PyMethodDef times_quad_def = fastcall_def("times_quad", times_quad, "times_quad(a, quad)\n--\n\n");
PyMethodDef add_lin_def = fastcall_def("add_lin", add_lin, "add_lin(lin, lin_, a, a_)\n--\n\n");
PyMethodDef add_quad_def =
    fastcall_def("add_quad", add_quad, "add_quad(quad, quad_, a, a_)\n--\n\n");

}  // namespace vf::py
