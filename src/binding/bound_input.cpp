#include "binding/bound_input.hpp"

#include "binding/buffer_input.hpp"

namespace vf::py {
namespace {

long double int_bound(PyObject* integer) {
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(integer, &overflow);
  if (value == -1 && PyErr_Occurred()) throw PythonErrorSet{};
  if (overflow == 0) return static_cast<long double>(value);
  // Past 64 bits: far beyond any bound that is accepted, so rounding does
  // not matter; an int too large for a double becomes infinite.
  const double rounded = PyLong_AsDouble(integer);
  if (rounded == -1.0 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw PythonErrorSet{};
    PyErr_Clear();
    return overflow > 0 ? HUGE_VALL : -HUGE_VALL;
  }
  return rounded;
}

long double bound(PyObject* item) {
  if (PyFloat_Check(item)) return PyFloat_AS_DOUBLE(item);
  if (PyLong_Check(item)) return int_bound(item);
  if (OwnedRef integer = OwnedRef::steal(PyNumber_Index(item))) return int_bound(integer.get());
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonErrorSet{};
  PyErr_Clear();
  const double value = PyFloat_AsDouble(item);
  if (value == -1.0 && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

}  // namespace

std::vector<long double> to_bound_list(PyObject* object) {
  if (PyUnicode_Check(object)) raise(PyExc_TypeError, "a str cannot be converted into a vector");
  // Exact lists and tuples hold Python objects: they are never buffers.
  if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object))
    if (auto bulk = read_bound_buffer(object)) return std::move(*bulk);
  if (!PySequence_Check(object)) raise_type_mismatch(object, "Sequence");
  OwnedRef iterator = require(PyObject_GetIter(object));
  std::vector<long double> out;
  while (OwnedRef item = OwnedRef::steal(PyIter_Next(iterator.get()))) out.push_back(bound(item.get()));
  if (PyErr_Occurred()) throw PythonErrorSet{};
  return out;
}

}  // namespace vf::py
