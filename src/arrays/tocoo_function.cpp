// Entry point of the array export.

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
#include "qubo/tocoo.hpp"

namespace vf::py {
namespace {

PyObject* quad_tocoo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"quad_tocoo()", {"qubo", "binindex_index"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    // The borrow is taken before the names are read and lasts until the lambda returns, so Python
    // code run in between cannot replace the vectors that the export reads by reference.
    const auto qubo = bound.object<ImportedQuad>(0);
    const auto names = bound.as(1, read_binindex_index);
    // A binary index without a name is the caller's mistake: ValueError.
    auto entries = value_error_on_invalid_input(
        [&] { return vf::quad_tocoo(qubo.value(), names, {"quad_tocoo", coo_arrays_bytes, "qubo"}); });
    // The entries are given away, but the name table stays alive: whether its names are plain must
    // be passed on separately, from the same table that named the entries.
    return coo_arrays(std::move(entries), names.is_plain());
  });
}

}  // namespace

PyMethodDef quad_tocoo_def =
    fastcall_def("quad_tocoo", quad_tocoo, doc::quad_tocoo);

}  // namespace vf::py
