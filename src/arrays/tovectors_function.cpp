// Entry point of the export as a binary quadratic model's vectors.

#include "arrays/coo_arrays.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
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
    const auto binindex_index = bound.index_table(1);
    return vectors_arrays(
        vf::quad_tovectors(qubo.value(), binindex_index, {"quad_tovectors", vectors_arrays_bytes}));
  });
}

}  // namespace

PyMethodDef quad_tovectors_def = fastcall_def("quad_tovectors", quad_tovectors,
                                              "quad_tovectors(qubo, binindex_index)\n--\n\n");

}  // namespace vf::py
