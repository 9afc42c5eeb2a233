// Entry points of the sums of many forms.

#include <cstddef>
#include <string>
#include <vector>

#include "arith/add_lin_list.hpp"
#include "arith/add_quad_list.hpp"
#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"

namespace vf::py {
namespace {

// The operands' values, and the ValueError when there is not one weight for
// each operand.
template <class Object>
std::vector<const typename Object::Value*> operand_values(
    const char* call_name, const std::vector<SharedBorrow<Object>>& operands,
    const std::vector<float>& weights, const char* list_name) {
  if (operands.size() != weights.size()) {
    const std::string message = std::string(call_name) + ": " + list_name +
                                " and a_list differ in length (" +
                                std::to_string(operands.size()) + " and " +
                                std::to_string(weights.size()) + ")";
    raise(PyExc_ValueError, message.c_str());
  }
  std::vector<const typename Object::Value*> values;
  values.reserve(operands.size());
  for (const auto& operand : operands) values.push_back(&operand.value());
  return values;
}

PyObject* add_lin_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"add_lin_list()", {"lin_list", "a_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lin_list = bound.object_list<ImportedLin>(0);
    const auto a_list = bound.coef_list(1);
    const auto lins = operand_values(kSignature.call_name, lin_list, a_list, "lin_list");
    return create_object<ImportedLin>(ImportedLin::type(),
                                      vf::add_lin_list(lins, a_list, "lin_list"));
  });
}

PyObject* add_quad_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"add_quad_list()", {"quad_list", "a_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto quad_list = bound.object_list<ImportedQuad>(0);
    const auto a_list = bound.coef_list(1);
    const auto quads = operand_values(kSignature.call_name, quad_list, a_list, "quad_list");
    return create_object<ImportedQuad>(ImportedQuad::type(),
                                       vf::add_quad_list(quads, a_list, "quad_list"));
  });
}

}  // namespace

PyMethodDef add_lin_list_def =
    fastcall_def("add_lin_list", add_lin_list, doc::add_lin_list);
PyMethodDef add_quad_list_def =
    fastcall_def("add_quad_list", add_quad_list, doc::add_quad_list);

}  // namespace vf::py
