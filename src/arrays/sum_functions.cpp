// Entry points of the sums of many forms.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "arith/add_lin_list.hpp"
#include "arith/add_quad_list.hpp"
#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"

namespace vf::py {
namespace {

// The ValueError of a list of operands and a_list of different lengths.
[[noreturn]] void raise_length_mismatch(const char* call_name, const char* list_name,
                                        std::size_t operands, std::size_t weights) {
  const std::string message = std::string(call_name) + ": " + list_name +
                              " and a_list differ in length (" + std::to_string(operands) +
                              " and " + std::to_string(weights) + ")";
  raise(PyExc_ValueError, message.c_str());
}

// a_list's length when it is known without running Python code.
std::optional<std::size_t> known_length(PyObject* object) {
  if (PyList_CheckExact(object)) return static_cast<std::size_t>(PyList_GET_SIZE(object));
  if (PyTuple_CheckExact(object)) return static_cast<std::size_t>(PyTuple_GET_SIZE(object));
  return std::nullopt;
}

// The operands under shared borrows, held while a_list converts (a weight's
// __float__ cannot change them), and their values once a_list is read. A
// mismatch of lengths that shows before anything is read fails before the
// operands are held; the budget is asked before they are.
template <class Object, std::size_t N>
struct Operands {
  Operands(const Arguments<N>& bound, const char* call_name, const char* list_name) {
    const ObjectSequence<Object> sequence = bound.template object_sequence<Object>(0);
    if (const auto weights = bound.as(1, known_length); weights && *weights != sequence.size())
      raise_length_mismatch(call_name, list_name, sequence.size(), *weights);
    borrows = sequence.borrow(sizeof(const typename Object::Value*));
    a_list = bound.coef_list(1);
    if (borrows.size() != a_list.size())
      raise_length_mismatch(call_name, list_name, borrows.size(), a_list.size());
    values.reserve(borrows.size());
    for (const auto& operand : borrows) values.push_back(&operand.value());
  }

  std::vector<SharedBorrow<Object>> borrows;
  std::vector<float> a_list;
  std::vector<const typename Object::Value*> values;
};

PyObject* add_lin_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"add_lin_list()", {"lin_list", "a_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const Operands<ImportedLin, 2> lins(bound, kSignature.call_name, "lin_list");
    return create_object<ImportedLin>(ImportedLin::type(),
                                      vf::add_lin_list(lins.values, lins.a_list, "lin_list"));
  });
}

PyObject* add_quad_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"add_quad_list()", {"quad_list", "a_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const Operands<ImportedQuad, 2> quads(bound, kSignature.call_name, "quad_list");
    return create_object<ImportedQuad>(ImportedQuad::type(),
                                       vf::add_quad_list(quads.values, quads.a_list, "quad_list"));
  });
}

}  // namespace

PyMethodDef add_lin_list_def =
    fastcall_def("add_lin_list", add_lin_list, doc::add_lin_list);
PyMethodDef add_quad_list_def =
    fastcall_def("add_quad_list", add_quad_list, doc::add_quad_list);

}  // namespace vf::py
