// Entry point of the array export.

#include "arrays/coo_arrays.hpp"
#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/results.hpp"
#include "qubo/tocoo.hpp"

namespace vf::py {
namespace {

PyObject* quad_tocoo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"quad_tocoo()", {"qubo", "binindex_index"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto qubo = bound.object<ImportedQuad>(0);
    const auto binindex_index = bound.index_table(1);
    const auto shape = costs::export_shape(qubo.value(), binindex_index.size());
    require_memory("quad_tocoo", costs::export_entries(shape), coo_arrays_bytes(shape));
    return coo_arrays(vf::quad_tocoo(qubo.value(), binindex_index));
  });
}

}  // namespace

PyMethodDef quad_tocoo_def =
    fastcall_def("quad_tocoo", quad_tocoo, doc::quad_tocoo);

}  // namespace vf::py
