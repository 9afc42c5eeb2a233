#include "arrays/matrix_object.hpp"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace vf::py {
namespace {

struct MatrixLayout {
  std::vector<double> values;
  Py_ssize_t shape[2];
  Py_ssize_t strides[2];
};

struct MatrixObject {
  PyObject_HEAD
  MatrixLayout layout;
};

// Any valid address serves the buf of an empty matrix; an empty vector's
// null data would not.
constexpr double kNoItems = 0.0;

int refuse(Py_buffer* view, const char* message) {
  PyErr_SetString(PyExc_BufferError, message);
  view->obj = nullptr;
  return -1;
}

int matrix_getbuffer(PyObject* self, Py_buffer* view, int flags) {
  MatrixLayout& layout = reinterpret_cast<MatrixObject*>(self)->layout;
  if ((flags & PyBUF_WRITABLE) == PyBUF_WRITABLE) return refuse(view, "the matrix is read-only");
  // Stored in C order: a request for Fortran order is met only when one of
  // the two extents is at most 1, where both orders are the same.
  const bool one_line = layout.shape[0] <= 1 || layout.shape[1] <= 1;
  if ((flags & PyBUF_F_CONTIGUOUS) == PyBUF_F_CONTIGUOUS && !one_line)
    return refuse(view, "the matrix is in C order, not Fortran order");
  view->obj = Py_NewRef(self);
  view->buf = layout.values.empty() ? const_cast<double*>(&kNoItems) : layout.values.data();
  view->len = layout.shape[0] * layout.shape[1] * static_cast<Py_ssize_t>(sizeof(double));
  view->itemsize = sizeof(double);
  view->readonly = 1;
  // A request without a shape reads the items as one flat run of bytes.
  const bool with_shape = (flags & PyBUF_ND) == PyBUF_ND;
  view->ndim = with_shape ? 2 : 1;
  view->format = (flags & PyBUF_FORMAT) != 0 ? const_cast<char*>("d") : nullptr;
  view->shape = with_shape ? layout.shape : nullptr;
  view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? layout.strides : nullptr;
  view->suboffsets = nullptr;
  view->internal = nullptr;
  return 0;
}

Py_ssize_t matrix_length(PyObject* self) {
  return reinterpret_cast<MatrixObject*>(self)->layout.shape[0];
}

PyObject* matrix_shape(PyObject* self, void*) {
  const MatrixLayout& layout = reinterpret_cast<MatrixObject*>(self)->layout;
  return Py_BuildValue("(nn)", layout.shape[0], layout.shape[1]);
}

PyObject* matrix_repr(PyObject* self) {
  const MatrixLayout& layout = reinterpret_cast<MatrixObject*>(self)->layout;
  return PyUnicode_FromFormat("<Matrix of format 'd', shape (%zd, %zd)>", layout.shape[0],
                              layout.shape[1]);
}

void matrix_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<MatrixObject*>(self)->layout);
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

PyGetSetDef matrix_getset[] = {
    {"shape", matrix_shape, nullptr, "(rows, columns)", nullptr},
    {},
};

PyType_Slot matrix_slots[] = {
    {Py_bf_getbuffer, reinterpret_cast<void*>(matrix_getbuffer)},
    {Py_sq_length, reinterpret_cast<void*>(matrix_length)},
    {Py_tp_getset, matrix_getset},
    {Py_tp_repr, reinterpret_cast<void*>(matrix_repr)},
    {Py_tp_dealloc, reinterpret_cast<void*>(matrix_dealloc)},
    {Py_tp_doc,
     const_cast<char*>(
         "A read-only two-dimensional array of doubles in C order, made by\n"
         "decode_bin: one row per sample, one column per variable.\n\n"
         "memoryview(m) and numpy.asarray(m) read it in place, without a copy;\n"
         "memoryview(m).tolist() gives its rows as lists. m.shape is (rows,\n"
         "columns) and len(m) the number of rows. The class cannot be called.")},
    {},
};

// Made only by this module's functions, and immutable, as Array is.
PyType_Spec matrix_spec = {
    "veltranefunc_arrays.Matrix", sizeof(MatrixObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    matrix_slots};

}  // namespace

PyTypeObject* matrix_type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr)
    type = reinterpret_cast<PyTypeObject*>(require(PyType_FromSpec(&matrix_spec)).release());
  return type;
}

OwnedRef new_matrix(std::vector<double>&& values, std::size_t rows, std::size_t columns) {
  PyTypeObject* type = matrix_type();
  OwnedRef self = require(type->tp_alloc(type, 0));
  const auto r = static_cast<Py_ssize_t>(rows);
  const auto c = static_cast<Py_ssize_t>(columns);
  constexpr auto kItem = static_cast<Py_ssize_t>(sizeof(double));
  new (&reinterpret_cast<MatrixObject*>(self.get())->layout)
      MatrixLayout{std::move(values), {r, c}, {c * kItem, kItem}};
  return self;
}

}  // namespace vf::py
