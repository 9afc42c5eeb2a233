// Entry points of the evaluations on many samples: a form's energies and
// constraint rows' values.

#include <memory>
#include <utility>
#include <vector>

#include "arrays/array_object.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "arrays/matrix_object.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "binding/invalid_input.hpp"
#include "binding/matrix_input.hpp"
#include "binding/value_matrix_input.hpp"
#include "qubo/evaluate.hpp"

namespace vf::py {
namespace doc {

inline constexpr char quad_energies[] =
    "quad_energies(qubo, samples, offset=0.0)\n--\n\n"
    "The energy of a form over binary indices at every sample, plus offset.\n"
    "\n"
    "samples is a two-dimensional buffer of 0/1 integers or bools, one row per\n"
    "sample, whose column b holds binary index b (it may have more columns than\n"
    "the form uses). Returns an Array of doubles (format \"d\"), one per sample:\n"
    "the entries' products (coef where both variables are 1, else 0.0) added to\n"
    "0.0 row by row and entry by entry, then offset added. The order is fixed,\n"
    "so the result is the same bit for bit whatever the number of threads.\n"
    "\n"
    "Raises ValueError for a form out of form, samples that are not a\n"
    "two-dimensional buffer of integers or bools, samples with too few columns\n"
    "(naming the first binary index without one), and a value other than 0 or\n"
    "1 (naming the sample and the column); MemoryError, before any memory is\n"
    "taken, for a result that cannot fit.";

inline constexpr char rows_values[] =
    "rows_values(indptr, indices, coefs, values)\n--\n\n"
    "The values of sparse rows at every row of a matrix of doubles.\n"
    "\n"
    "indptr, indices and coefs are rows in compressed sparse rows, as\n"
    "penalty_eq reads them; values is a two-dimensional C-contiguous float64\n"
    "buffer, one row per sample. Returns a read-only Matrix of doubles, one row\n"
    "per sample and one column per row: entry (s, r) is the sum over row r's\n"
    "entries k of coefs[k] * values[s, indices[k]], added to 0.0 in entry\n"
    "order (the coefficients are float32, as everywhere in this module).\n"
    "\n"
    "Raises ValueError for rows out of form (as penalty_eq), an index past the\n"
    "columns of values, and values that are not a two-dimensional C-contiguous\n"
    "float64 buffer; MemoryError, before any memory is taken, for a result that\n"
    "cannot fit.";

}  // namespace doc

namespace {

double to_offset(PyObject* object) {
  const double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

OwnedRef double_array(std::vector<double>&& values) {
  auto held = std::make_shared<const std::vector<double>>(std::move(values));
  const void* first = held->data();
  const auto count = static_cast<Py_ssize_t>(held->size());
  return new_array({std::move(held), first, count, sizeof(double), sizeof(double), "d"});
}

PyObject* quad_energies(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<3> kSignature{
        "quad_energies()", {"qubo", "samples", "offset"}, 2};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto qubo = bound.object<ImportedQuad>(0);
    // The view is held to the end: the offset's conversion runs Python code,
    // and the exporter cannot resize the samples while a view is out.
    const auto samples =
        bound.as(1, [](PyObject* o) { return std::make_unique<SampleBuffer>(o); });
    const double offset = bound.given(2) ? bound.as(2, to_offset) : 0.0;
    std::vector<double> energies = value_error_on_invalid_input(
        [&] { return vf::quad_energies(qubo.value(), samples->matrix(), offset); });
    return double_array(std::move(energies));
  });
}

PyObject* rows_values(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<4> kSignature{
        "rows_values()", {"indptr", "indices", "coefs", "values"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto indptr = bound.index_list(0);
    const auto indices = bound.index_list(1);
    const auto coefs = bound.coef_list(2);
    const auto values =
        bound.as(3, [](PyObject* o) { return std::make_unique<ValueBuffer>(o, "values"); });
    const std::size_t samples = values->matrix().rows;
    std::vector<double> result = value_error_on_invalid_input(
        [&] { return vf::rows_values({indptr, indices}, coefs, values->matrix()); });
    const std::size_t rows = indptr.empty() ? 0 : indptr.size() - 1;
    return new_matrix(std::move(result), samples, rows);
  });
}

}  // namespace

PyMethodDef quad_energies_def = fastcall_def("quad_energies", quad_energies, doc::quad_energies);
PyMethodDef rows_values_def = fastcall_def("rows_values", rows_values, doc::rows_values);

}  // namespace vf::py
