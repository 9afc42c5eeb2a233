// Entry point of the export as a binary quadratic model's vectors.

#include <utility>

#include "arrays/coo_arrays.hpp"
#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/invalid_input.hpp"
#include "binding/name_input.hpp"
#include "binding/results.hpp"
#include "qubo/tovectors.hpp"

namespace vf::py {
namespace {

PyObject* quad_tovectors(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"quad_tovectors()", {"qubo", "binindex_index"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto qubo = bound.object<ImportedQuad>(0);
    const auto names = bound.as(1, read_binindex_index);
    // A binary index without a name is the caller's mistake: ValueError.
    auto entries = value_error_on_invalid_input(
        [&] { return vf::quad_tovectors(qubo.value(), names, {"quad_tovectors", vectors_arrays_bytes, "qubo"}); });
    return vectors_arrays(std::move(entries), names.is_plain());
  });
}

}  // namespace

PyMethodDef quad_tovectors_def = fastcall_def("quad_tovectors", quad_tovectors,
                                              doc::quad_tovectors);

}  // namespace vf::py
