#include "binding/convert.hpp"

#include <algorithm>
#include <string>
#include <type_traits>

#include "binding/errors.hpp"

namespace vf::py {
namespace {

constexpr const char* kStrRefusal = "a str cannot be converted into a vector";
constexpr std::size_t kMaxReserveHint = std::size_t{1} << 24;

std::uint64_t long_to_index(PyObject* integer) {
  const unsigned long long value = PyLong_AsUnsignedLongLong(integer);
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

/// Calls convert_item on every item of a sequence, in iteration order.
template <class Item, class ConvertItem>
std::vector<Item> to_vector(PyObject* object, ConvertItem convert_item) {
  if (PyUnicode_Check(object)) raise(PyExc_TypeError, kStrRefusal);
  if (!PySequence_Check(object)) raise_type_mismatch(object, "Sequence");

  std::vector<Item> out;
  // Exact lists and tuples are read in place. A list is re-measured on every
  // step, as its iterator does, because converting an item can run Python
  // code that shrinks it.
  if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
    const bool is_list = PyList_CheckExact(object);
    auto size = [&] { return is_list ? PyList_GET_SIZE(object) : PyTuple_GET_SIZE(object); };
    out.reserve(static_cast<std::size_t>(size()));
    for (Py_ssize_t i = 0; i < size(); ++i) {
      PyObject* item = is_list ? PyList_GET_ITEM(object, i) : PyTuple_GET_ITEM(object, i);
      // Turning an exact int or float into a number runs no Python code, so
      // nothing can free the item meanwhile; any other item is held while it
      // converts. Most items are numbers: they skip the reference count.
      if (std::is_arithmetic_v<Item> && (PyFloat_CheckExact(item) || PyLong_CheckExact(item))) {
        out.push_back(convert_item(item));
      } else {
        OwnedRef held = OwnedRef::borrow(item);
        out.push_back(convert_item(held.get()));
      }
    }
    return out;
  }

  // A __len__ is only a hint: it may report far more than the sequence
  // yields. Beyond kMaxReserveHint items the vector grows as items arrive.
  const Py_ssize_t reported = PySequence_Size(object);
  std::size_t reserved = 0;
  if (reported < 0) {
    PyErr_Clear();
  } else {
    reserved = std::min(static_cast<std::size_t>(reported), kMaxReserveHint);
    out.reserve(reserved);
  }
  OwnedRef iterator = require(PyObject_GetIter(object));
  while (OwnedRef item = OwnedRef::steal(PyIter_Next(iterator.get()))) {
    out.push_back(convert_item(item.get()));
    item.reset();  // the lock is held here
  }
  if (PyErr_Occurred()) throw PythonErrorSet{};
  // A hint that overstated the length by more than half gives its surplus
  // back. An honest sequence fills its reservation and is never copied
  // again; a smaller overstatement keeps no more spare room than growing
  // would have left.
  if (out.size() < reserved / 2) out.shrink_to_fit();
  return out;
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
  return to_vector<std::uint64_t>(object, to_index);
}

std::vector<float> to_coef_list(PyObject* object) {
  return to_vector<float>(object, to_coef);
}

std::vector<std::vector<std::uint64_t>> to_index_table(PyObject* object) {
  return to_vector<std::vector<std::uint64_t>>(object, to_index_list);
}

std::vector<std::vector<float>> to_coef_table(PyObject* object) {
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
