#include "binding/convert.hpp"

#include <algorithm>
#include <string>
#include <type_traits>

#include "binding/buffer_input.hpp"
#include "binding/errors.hpp"
#include "binding/sequence_input.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {
namespace {

std::uint64_t long_to_index(PyObject* integer) {
  const unsigned long long value = PyLong_AsUnsignedLongLong(integer);
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

/// Exact lists and tuples hold Python objects: they are never buffers.
bool may_be_buffer(PyObject* object) {
  return !PyList_CheckExact(object) && !PyTuple_CheckExact(object);
}

}  // namespace

std::uint64_t to_index(PyObject* object) {
  if (PyLong_Check(object)) return long_to_index(object);
  OwnedRef integer = require(PyNumber_Index(object));
  return long_to_index(integer.get());
}

float to_coef(PyObject* object) {
  double value;
  if (PyFloat_CheckExact(object)) {
    value = PyFloat_AS_DOUBLE(object);
  } else {
    value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) throw PythonErrorSet{};
  }
  // Rounds to nearest; beyond the single-precision range it gives an
  // infinity of the same sign, and NaN stays NaN.
  return static_cast<float>(value);
}

std::vector<std::uint64_t> to_index_list(PyObject* object) {
  if (may_be_buffer(object))
    if (auto bulk = read_index_buffer(object)) return std::move(*bulk);
  return to_vector<std::uint64_t>(object, to_index);
}

std::vector<float> to_coef_list(PyObject* object) {
  if (may_be_buffer(object))
    if (auto bulk = read_coef_buffer(object)) return std::move(*bulk);
  return to_vector<float>(object, to_coef);
}

std::vector<std::vector<std::uint64_t>> to_index_table(PyObject* object) {
  if (may_be_buffer(object))
    if (auto bulk = read_index_buffer_table(object)) return std::move(*bulk);
  return to_vector<std::vector<std::uint64_t>>(object, to_index_list);
}

std::vector<std::vector<float>> to_coef_table(PyObject* object) {
  if (may_be_buffer(object))
    if (auto bulk = read_coef_buffer_table(object)) return std::move(*bulk);
  return to_vector<std::vector<float>>(object, to_coef_list);
}

void name_argument_error(const char* parameter) noexcept {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (type != PyExc_TypeError) {
    PyErr_Restore(type, value, traceback);
    return;
  }
  PyErr_NormalizeException(&type, &value, &traceback);
  OwnedRef old_type = OwnedRef::steal(type), old_value = OwnedRef::steal(value),
           old_traceback = OwnedRef::steal(traceback);
  PyObject* renamed = nullptr;
  if (OwnedRef text = OwnedRef::steal(PyObject_Str(old_value.get())))
    renamed = PyUnicode_FromFormat("argument '%s': %U", parameter, text.get());
  if (renamed == nullptr) return;  // that failure's own error stays set
  OwnedRef message = OwnedRef::steal(renamed);
  OwnedRef error = OwnedRef::steal(PyObject_CallOneArg(PyExc_TypeError, message.get()));
  if (!error) return;
  // Only a real cause is copied: setting one, even None, would also hide
  // the context in tracebacks.
  if (PyObject* cause = PyException_GetCause(old_value.get()))
    PyException_SetCause(error.get(), cause);
  if (PyObject* context = PyException_GetContext(old_value.get()))
    PyException_SetContext(error.get(), context);
  // The frames that raised (the caller's __index__, say) stay visible.
  if (old_traceback) PyException_SetTraceback(error.get(), old_traceback.get());
  PyErr_SetObject(PyExc_TypeError, error.get());
}

}  // namespace vf::py
