// Entry point of the rewriting of rows over integer variables over their
// binary digits.

#include <memory>
#include <utility>
#include <vector>

#include "arrays/array_object.hpp"
#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/invalid_input.hpp"
#include "qubo/expand_bin.hpp"

namespace vf::py {
namespace {

/// An Array that takes over `values`, items in the struct-module `format`.
template <class T>
OwnedRef array_of(std::vector<T>&& values, const char* format) {
  auto owner = std::make_shared<const std::vector<T>>(std::move(values));
  return new_array({owner, owner->data(), static_cast<Py_ssize_t>(owner->size()),
                    sizeof(T), sizeof(T), format});
}

PyObject* expand_bin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<6> kSignature{
        "expand_bin()",
        {"indptr", "indices", "coefs", "index_binindptr", "variable_A", "variable_range"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto indptr = bound.index_list(0);
    const auto indices = bound.index_list(1);
    const auto coefs = bound.coef_list(2);
    const auto index_binindptr = bound.index_list(3);
    const auto variable_A = bound.coef_table(4);
    const auto variable_range = bound.coef_table(5);
    ExpandedRows rows = value_error_on_invalid_input([&] {
      return vf::expand_bin(
          {{indptr, indices}, coefs, index_binindptr, variable_A, variable_range});
    });
    static_assert(sizeof(unsigned long long) == sizeof(std::uint64_t), "format \"Q\"");
    OwnedRef out_indptr = array_of(std::move(rows.indptr), "Q");
    OwnedRef out_indices = array_of(std::move(rows.indices), "Q");
    OwnedRef out_coefs = array_of(std::move(rows.coefs), "f");
    OwnedRef offsets = array_of(std::move(rows.offsets), "d");
    return require(PyTuple_Pack(4, out_indptr.get(), out_indices.get(), out_coefs.get(),
                                offsets.get()));
  });
}

}  // namespace

PyMethodDef expand_bin_def = fastcall_def(
    "expand_bin", expand_bin,
    doc::expand_bin);

}  // namespace vf::py
