// Entry point of the dict export.

#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/results.hpp"
#include "binding/pair_dict.hpp"
#include "lib/functions.hpp"
#include "qubo/todict.hpp"
#include "types/quad_object.hpp"

namespace vf::py {
namespace {

PyObject* quad_todict(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"quad_todict()", {"qubo", "binindex_index"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto qubo = bound.object<QuadObject>(0);
    const auto binindex_index = bound.index_table(1);
    const auto shape = costs::export_shape(qubo.value(), binindex_index.size());
    require_memory("quad_todict", costs::export_entries(shape), pair_dict_bytes(shape));
    return pair_dict(vf::gather_named_entries(qubo.value(), NameTable(binindex_index)));
  });
}

}  // namespace

PyMethodDef quad_todict_def =
    fastcall_def("quad_todict", quad_todict, "quad_todict(qubo, binindex_index)\n--\n\n");

}  // namespace vf::py
