// Entry point of the decoding of samples into integer values.

#include <memory>
#include <utility>

#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/matrix_object.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/invalid_input.hpp"
#include "binding/label_input.hpp"
#include "binding/matrix_input.hpp"
#include "binding/name_input.hpp"
#include "qubo/decode_bin.hpp"

namespace vf::py {
namespace {

PyObject* decode_bin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<6> kSignature{
        "decode_bin()",
        {"samples", "labels", "binindex_index", "index_binindptr", "variable_A",
         "variable_range"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    // The buffer view is held to the end: converting the later arguments
    // runs Python code (CAUTION), and the exporter cannot resize the samples
    // while a view is out. Their values are read only after that.
    const auto samples =
        bound.as(0, [](PyObject* o) { return std::make_unique<SampleBuffer>(o); });
    const auto labels = bound.as(1, to_labels);
    const auto names = bound.as(2, read_binindex_index);
    const auto index_binindptr = bound.index_list(3);
    const auto variable_A = bound.coef_table(4);
    const auto variable_range = bound.coef_table(5);
    DecodedValues decoded = value_error_on_invalid_input([&] {
      return vf::decode_bin(samples->matrix(), labels, names, index_binindptr,
                            variable_A, variable_range);
    });
    return new_matrix(std::move(decoded.values), decoded.rows, decoded.columns);
  });
}

}  // namespace

PyMethodDef decode_bin_def = fastcall_def(
    "decode_bin", decode_bin,
    doc::decode_bin);

}  // namespace vf::py
