#include "arrays/array_object.hpp"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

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

void array_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<ArrayObject*>(self)->layout);
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

PyType_Slot array_slots[] = {
    {Py_bf_getbuffer, reinterpret_cast<void*>(array_getbuffer)},
    {Py_sq_length, reinterpret_cast<void*>(array_length)},
    {Py_tp_dealloc, reinterpret_cast<void*>(array_dealloc)},
    {Py_tp_doc, const_cast<char*>("A read-only one-dimensional array of native numbers.\n\n"
                                  "memoryview(a) and numpy.asarray(a) read it in place.")},
    {},
};

// Arrays come only from this module's functions: the class cannot be
// called, and it is immutable, so no __new__ given to it from Python can
// make an array whose layout was never constructed.
PyType_Spec array_spec = {
    "veltranefunc_arrays.Array", sizeof(ArrayObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    array_slots};

/// The class, built on first need and kept for the life of the process.
PyTypeObject* array_type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr)
    type = reinterpret_cast<PyTypeObject*>(require(PyType_FromSpec(&array_spec)).release());
  return type;
}

}  // namespace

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
