// Entry point of the binary layout of integer variables.

#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "binding/arguments.hpp"
#include "binding/bound_input.hpp"
#include "binding/function_def.hpp"
#include "binding/invalid_input.hpp"
#include "binding/object_costs.hpp"
#include "binding/results.hpp"
#include "qubo/layout_bin.hpp"

namespace vf::py {
namespace {

PyObject* layout_bin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"layout_bin()", {"lower_list", "upper_list"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto lower = bound.as(0, to_bound_list);
    const auto upper = bound.as(1, to_bound_list);
    const BinaryRanges checked =
        value_error_on_invalid_input([&] { return vf::binary_ranges(lower, upper); });
    // The lists of floats built from the tables; the index list is counted
    // as one more float list of the same length.
    const std::uint64_t n = checked.ranges.size();
    const ObjectCosts objects{.per_entry = sizeof(PyObject*) + kFloatBytes,
                              .per_list = kListBytes + sizeof(PyObject*) + kIndexBytes};
    const BinaryLayout layout =
        vf::layout_bin(lower, upper, checked, objects.of(checked.digits + 2 * n, 2 * n));
    OwnedRef index_binindptr = to_python(layout.index_binindptr);
    OwnedRef variable_A = to_python(layout.variable_A);
    OwnedRef variable_range = to_python(layout.variable_range);
    return require(PyTuple_Pack(3, index_binindptr.get(), variable_A.get(), variable_range.get()));
  });
}

}  // namespace

PyMethodDef layout_bin_def =
    fastcall_def("layout_bin", layout_bin, doc::layout_bin);

}  // namespace vf::py
