// Entry point of the export as a binary quadratic model's vectors.

#include "arrays/coo_arrays.hpp"
#include "arrays/docstrings.hpp"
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
    const auto shape = costs::export_shape(qubo.value(), binindex_index.size());
    require_memory("quad_tovectors", costs::export_entries(shape), vectors_arrays_bytes(shape));
    return vectors_arrays(vf::quad_tovectors(qubo.value(), binindex_index));
  });
}

}  // namespace

PyMethodDef quad_tovectors_def = fastcall_def("quad_tovectors", quad_tovectors,
                                              doc::quad_tovectors);

}  // namespace vf::py
