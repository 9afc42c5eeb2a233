// Entry point of the handoff to dimod: the export as a binary quadratic
// model's vectors, given to dimod's own builder from vectors.

#include <algorithm>
#include <cstdint>
#include <limits>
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

/// dimod, imported on the first call that needs it. Without it, an
/// ImportError that names the extra to install, caused by the import's own.
OwnedRef import_dimod() {
  if (OwnedRef dimod = OwnedRef::steal(PyImport_ImportModule("dimod"))) return dimod;
  if (!PyErr_ExceptionMatches(PyExc_ImportError)) throw PythonErrorSet{};
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr) PyException_SetTraceback(value, traceback);
  OwnedRef cause = OwnedRef::steal(value);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  OwnedRef error = require(PyObject_CallFunction(
      PyExc_ImportError, "s",
      "to_bqm() needs dimod, an optional dependency: pip install 'veltranefunc[dimod]'"));
  PyException_SetContext(error.get(), Py_NewRef(cause.get()));
  PyException_SetCause(error.get(), cause.release());
  PyErr_SetObject(PyExc_ImportError, error.get());
  throw PythonErrorSet{};
}

double to_offset(PyObject* object) {
  const double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

/// Whether the variables are the plain names 0, 1, ..., n - 1: dimod's own
/// labels, which it keeps without relabelling.
bool are_dimod_indices(const std::vector<BinaryName>& names, bool plain) {
  // The names ascend and are distinct: from 0 to n - 1 they are all of them.
  return plain &&
         (names.empty() || (names.front().first == 0 && names.back().first == names.size() - 1));
}

/// dimod keeps a label as a signed 64-bit integer: a plain name past that
/// fails there with an error naming neither the argument nor the name.
/// `names` ascend, so the first past it is the smallest.
void check_plain_names_fit_dimod(const std::vector<BinaryName>& names, bool plain) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
  if (!plain || names.empty() || names.back().first <= kLargest) return;
  const auto past = std::find_if(names.begin(), names.end(),
                                 [](const BinaryName& name) { return name.first > kLargest; });
  PyErr_Format(PyExc_ValueError,
               "names: the plain name %llu is past 2**63 - 1, the largest label dimod takes",
               static_cast<unsigned long long>(past->first));
  throw PythonErrorSet{};
}

/// What dimod labels the variables by: nothing for its own indices, else a
/// list of the names.
OwnedRef variable_order(PyObject* variables, bool dimod_indices) {
  if (dimod_indices) return OwnedRef::borrow(Py_None);
  if (PyList_CheckExact(variables)) return OwnedRef::borrow(variables);
  return require(PySequence_List(variables));
}

PyObject* to_bqm(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<3> kSignature{"to_bqm()", {"qubo", "names", "offset"}, 2};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto qubo = bound.object<ImportedQuad>(0);
    const auto names = bound.as(1, [](PyObject* o) { return to_name_table(o, "names"); });
    const double offset = bound.given(2) ? bound.as(2, to_offset) : 0.0;
    const OwnedRef dimod = import_dimod();

    NamedVectors vectors = value_error_on_invalid_input(
        [&] { return vf::quad_tovectors(qubo.value(), names, {"to_bqm", vectors_arrays_bytes, "qubo"}); });
    check_plain_names_fit_dimod(vectors.names, names.is_plain());
    const bool dimod_indices = are_dimod_indices(vectors.names, names.is_plain());
    const OwnedRef arrays = vectors_arrays(std::move(vectors), names.is_plain());
    // variables, linear, rows, cols, coefs
    PyObject* const* items = &PyTuple_GET_ITEM(arrays.get(), 0);
    const OwnedRef order = variable_order(items[0], dimod_indices);

    const OwnedRef model_class =
        require(PyObject_GetAttrString(dimod.get(), "BinaryQuadraticModel"));
    const OwnedRef build =
        require(PyObject_GetAttrString(model_class.get(), "from_numpy_vectors"));
    const OwnedRef quadratic = require(PyTuple_Pack(3, items[2], items[3], items[4]));
    const OwnedRef offset_object = require(PyFloat_FromDouble(offset));
    const OwnedRef vartype = require(PyUnicode_FromString("BINARY"));
    const OwnedRef keywords = require(PyDict_New());
    require(PyDict_SetItemString(keywords.get(), "variable_order", order.get()));
    const OwnedRef positional =
        require(PyTuple_Pack(4, items[1], quadratic.get(), offset_object.get(), vartype.get()));
    return require(PyObject_Call(build.get(), positional.get(), keywords.get()));
  });
}

}  // namespace

PyMethodDef to_bqm_def =
    fastcall_def("to_bqm", to_bqm, doc::to_bqm);

}  // namespace vf::py
