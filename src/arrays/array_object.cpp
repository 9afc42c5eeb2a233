#include "arrays/array_object.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "binding/guard.hpp"

namespace vf::py {
namespace {

struct ArrayObject {
  PyObject_HEAD
  ArrayLayout layout;
};

// Any valid address serves the buf of an empty array; a null one, or an
// offset from an empty vector's null data, would not.
constexpr std::uint64_t kNoItems = 0;

// Request bits that ask for contiguous memory, beyond asking for strides.
constexpr int kContiguityBits =
    (PyBUF_C_CONTIGUOUS | PyBUF_F_CONTIGUOUS | PyBUF_ANY_CONTIGUOUS) & ~PyBUF_STRIDES;

int refuse(Py_buffer* view, const char* message) {
  PyErr_SetString(PyExc_BufferError, message);
  view->obj = nullptr;
  return -1;
}

int array_getbuffer(PyObject* self, Py_buffer* view, int flags) {
  ArrayLayout& layout = reinterpret_cast<ArrayObject*>(self)->layout;
  if ((flags & PyBUF_WRITABLE) == PyBUF_WRITABLE) return refuse(view, "the array is read-only");
  const bool with_strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES;
  if (layout.stride != layout.itemsize) {
    if (!with_strides) return refuse(view, "the array is strided: request strides to read it");
    if ((flags & kContiguityBits) != 0) return refuse(view, "the array is not contiguous");
  }
  view->obj = Py_NewRef(self);
  view->buf = const_cast<void*>(layout.first);
  view->len = layout.count * layout.itemsize;
  view->itemsize = layout.itemsize;
  view->readonly = 1;
  view->ndim = 1;
  view->format = (flags & PyBUF_FORMAT) != 0 ? const_cast<char*>(layout.format) : nullptr;
  view->shape = (flags & PyBUF_ND) != 0 ? &layout.count : nullptr;
  view->strides = with_strides ? &layout.stride : nullptr;
  view->suboffsets = nullptr;
  view->internal = nullptr;
  return 0;
}

Py_ssize_t array_length(PyObject* self) {
  return reinterpret_cast<ArrayObject*>(self)->layout.count;
}

template <class T>
T read(const void* item) {
  T value;
  std::memcpy(&value, item, sizeof value);  // items of a strided array need not be aligned
  return value;
}

/// The item as the Python int or float of its struct-module format.
OwnedRef item_object(const char* format, const void* item) {
  if (format[0] != '\0' && format[1] == '\0') {
    switch (format[0]) {
      case 'b': return require(PyLong_FromLong(read<signed char>(item)));
      case 'B': return require(PyLong_FromUnsignedLong(read<unsigned char>(item)));
      case 'h': return require(PyLong_FromLong(read<short>(item)));
      case 'H': return require(PyLong_FromUnsignedLong(read<unsigned short>(item)));
      case 'i': return require(PyLong_FromLong(read<int>(item)));
      case 'I': return require(PyLong_FromUnsignedLong(read<unsigned int>(item)));
      case 'l': return require(PyLong_FromLong(read<long>(item)));
      case 'L': return require(PyLong_FromUnsignedLong(read<unsigned long>(item)));
      case 'q': return require(PyLong_FromLongLong(read<long long>(item)));
      case 'Q': return require(PyLong_FromUnsignedLongLong(read<unsigned long long>(item)));
      case 'f': return require(PyFloat_FromDouble(read<float>(item)));
      case 'd': return require(PyFloat_FromDouble(read<double>(item)));
      default: break;
    }
  }
  throw std::logic_error("an array of an unknown format");
}

// Negative indices arrive here with the length added (the sequence
// protocol does that), so anything outside [0, count) is out of range.
PyObject* array_item(PyObject* self, Py_ssize_t index) {
  return guard([&] {
    const ArrayLayout& layout = reinterpret_cast<ArrayObject*>(self)->layout;
    if (index < 0 || index >= layout.count) raise(PyExc_IndexError, "array index out of range");
    const auto* first = static_cast<const unsigned char*>(layout.first);
    return item_object(layout.format, first + index * layout.stride);
  });
}

/// How many items equal value, compared as Python objects (as list.count).
PyObject* array_count(PyObject* self, PyObject* value) {
  return guard([&] {
    const ArrayLayout& layout = reinterpret_cast<ArrayObject*>(self)->layout;
    const auto* first = static_cast<const unsigned char*>(layout.first);
    Py_ssize_t count = 0;
    for (Py_ssize_t i = 0; i < layout.count; ++i) {
      OwnedRef item = item_object(layout.format, first + i * layout.stride);
      count += require(PyObject_RichCompareBool(item.get(), value, Py_EQ));
    }
    return require(PyLong_FromSsize_t(count));
  });
}

/// The first position in [start, stop) whose item equals value, with
/// list.index's bounds (negative ones count from the end) and ValueError.
PyObject* array_index(PyObject* self, PyObject* args) {
  return guard([&] {
    const ArrayLayout& layout = reinterpret_cast<ArrayObject*>(self)->layout;
    PyObject* value = nullptr;
    Py_ssize_t start = 0, stop = PY_SSIZE_T_MAX;
    if (!PyArg_ParseTuple(args, "O|nn:index", &value, &start, &stop)) throw PythonErrorSet{};
    const auto clamp = [&](Py_ssize_t bound) {
      if (bound < 0) bound += layout.count;
      return bound < 0 ? 0 : bound > layout.count ? layout.count : bound;
    };
    const auto* first = static_cast<const unsigned char*>(layout.first);
    for (Py_ssize_t i = clamp(start), end = clamp(stop); i < end; ++i) {
      OwnedRef item = item_object(layout.format, first + i * layout.stride);
      if (require(PyObject_RichCompareBool(item.get(), value, Py_EQ)))
        return require(PyLong_FromSsize_t(i));
    }
    raise(PyExc_ValueError, "value is not in array");
  });
}

// The sequence iterator over array_item: iter(a) and `for x in a` without
// copying the items.
PyObject* array_iter(PyObject* self) { return PySeqIter_New(self); }

/// Array('I', 1445850): the format and the length, not the items, which
/// may be millions.
PyObject* array_repr(PyObject* self) {
  return guard([&] {
    const ArrayLayout& layout = reinterpret_cast<ArrayObject*>(self)->layout;
    return require(PyUnicode_FromFormat("Array('%s', %zd)", layout.format, layout.count));
  });
}

void array_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<ArrayObject*>(self)->layout);
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

PyMethodDef array_methods[] = {
    {"count", array_count, METH_O, "count($self, value, /)\n--\n\nHow many items equal value."},
    {"index", array_index, METH_VARARGS,
     "index($self, value, start=0, stop=sys.maxsize, /)\n--\n\n"
     "The first position of value; ValueError when there is none."},
    // Array[int], Array[float] in annotations, as the stubs write them.
    {"__class_getitem__", Py_GenericAlias, METH_O | METH_CLASS,
     "See PEP 585: Array[int] and Array[float] name arrays by item type."},
    {},
};

PyType_Slot array_slots[] = {
    {Py_tp_methods, array_methods},
    {Py_bf_getbuffer, reinterpret_cast<void*>(array_getbuffer)},
    {Py_sq_length, reinterpret_cast<void*>(array_length)},
    {Py_sq_item, reinterpret_cast<void*>(array_item)},
    {Py_tp_iter, reinterpret_cast<void*>(array_iter)},
    {Py_tp_repr, reinterpret_cast<void*>(array_repr)},
    {Py_tp_dealloc, reinterpret_cast<void*>(array_dealloc)},
    {Py_tp_doc,
     const_cast<char*>(
         "A read-only one-dimensional array of native numbers, made by quad_tocoo,\n"
         "quad_tovectors and expand_bin.\n\n"
         "memoryview(a) and numpy.asarray(a) read it in place, without a copy. It\n"
         "is a sequence too: len(a), a[i] (negative i counts from the end; slices\n"
         "raise TypeError), iteration, `in`, count and index give its items as\n"
         "Python ints or floats. repr(a) shows its format and length, as in\n"
         "Array('I', 3). The class cannot be called.")},
    {},
};

// Arrays come only from this module's functions: the class cannot be
// called, and it is immutable, so no __new__ given to it from Python can
// make an array whose layout was never constructed.
PyType_Spec array_spec = {
    "veltranefunc_arrays.Array", sizeof(ArrayObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    array_slots};

}  // namespace

PyTypeObject* array_type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr)
    type = reinterpret_cast<PyTypeObject*>(require(PyType_FromSpec(&array_spec)).release());
  return type;
}

OwnedRef new_array(ArrayLayout layout) {
  if (layout.count == 0) layout.first = &kNoItems;
  // One item or none is contiguous whatever the step between items.
  if (layout.count <= 1) layout.stride = layout.itemsize;
  PyTypeObject* type = array_type();
  OwnedRef self = require(type->tp_alloc(type, 0));
  new (&reinterpret_cast<ArrayObject*>(self.get())->layout) ArrayLayout(std::move(layout));
  return self;
}

}  // namespace vf::py
