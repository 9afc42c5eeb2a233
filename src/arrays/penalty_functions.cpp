// Entry points of the penalties of linear constraints over binary variables.

#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/bound_input.hpp"
#include "binding/function_def.hpp"
#include "binding/invalid_input.hpp"
#include "binding/object_costs.hpp"
#include "binding/results.hpp"
#include "qubo/penalty_eq.hpp"
#include "qubo/penalty_ineq.hpp"

namespace vf::py {
namespace {

/// (form, constant, ...more): the form as a new Quad, the constant as a
/// float.
OwnedRef form_and_constant(Penalty&& penalty) {
  // Only the form is moved out, so the constant is still readable on the next line. PyTuple_Pack
  // takes its own references; the two OwnedRefs drop theirs on return, or on unwinding if a later
  // step fails.
  OwnedRef form = create_object<ImportedQuad>(ImportedQuad::type(), std::move(penalty.form));
  OwnedRef constant = require(PyFloat_FromDouble(penalty.constant));
  return require(PyTuple_Pack(2, form.get(), constant.get()));
}

PyObject* penalty_eq(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<5> kSignature{
        "penalty_eq()", {"indptr", "indices", "coefs", "rhs", "weights"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    // Each list is copied into a C++ vector before the next argument is converted, so Python code
    // run by a later conversion cannot change it and no borrow is needed.
    const auto indptr = bound.index_list(0);
    const auto indices = bound.index_list(1);
    const auto coefs = bound.coef_list(2);
    const auto rhs = bound.coef_list(3);
    const auto weights = bound.coef_list(4);
    // Only the computation is wrapped: a failed conversion above has already been reported as an
    // error of its own argument.
    Penalty penalty = value_error_on_invalid_input(
        [&] { return vf::penalty_eq({{indptr, indices}, coefs, rhs, weights}); });
    return form_and_constant(std::move(penalty));
  });
}

PyObject* penalty_ineq(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<7> kSignature{
        "penalty_ineq()",
        {"indptr", "indices", "coefs", "lower", "upper", "weights", "slack_start"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto indptr = bound.index_list(0);
    const auto indices = bound.index_list(1);
    // Coefficients and bounds are read as long double, unlike penalty_eq's floats. A bound of
    // 16777217 (2^24 + 1) arrives intact, where a float would have made it 16777216 before the
    // computation could see it.
    const auto coefs = bound.as(2, to_bound_list);
    const auto lower = bound.as(3, to_bound_list);
    const auto upper = bound.as(4, to_bound_list);
    const auto weights = bound.coef_list(5);
    const std::uint64_t slack_start = bound.index(6);
    SlackPenalty result = value_error_on_invalid_input([&] {
      return vf::penalty_ineq(
          {{indptr, indices}, coefs, lower, upper, weights, slack_start});
    });
    // The slacks' three tables as lists, as layout_bin returns them.
    const BinaryLayout& slacks = result.slacks;
    // The three lists exist alongside the C++ tables for a while, so the budget is asked for their
    // sum before the first is built.
    vf::require_memory("penalty_ineq",
                       python_bytes(slacks.index_binindptr) + python_bytes(slacks.variable_A) +
                           python_bytes(slacks.variable_range));
    OwnedRef index_binindptr = to_python(slacks.index_binindptr);
    OwnedRef variable_A = to_python(slacks.variable_A);
    OwnedRef variable_range = to_python(slacks.variable_range);
    OwnedRef layout =
        require(PyTuple_Pack(3, index_binindptr.get(), variable_A.get(), variable_range.get()));
    // Moving the form leaves result.slacks untouched; the lists above are Python objects of their
    // own by now.
    OwnedRef form =
        create_object<ImportedQuad>(ImportedQuad::type(), std::move(result.penalty.form));
    OwnedRef constant = require(PyFloat_FromDouble(result.penalty.constant));
    // The layout is nested as the third item, so the first two match what penalty_eq returns.
    return require(PyTuple_Pack(3, form.get(), constant.get(), layout.get()));
  });
}

}  // namespace

PyMethodDef penalty_eq_def = fastcall_def(
    "penalty_eq", penalty_eq, doc::penalty_eq);
PyMethodDef penalty_ineq_def = fastcall_def(
    "penalty_ineq", penalty_ineq,
    doc::penalty_ineq);

}  // namespace vf::py
