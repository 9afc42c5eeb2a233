#include "binding/value_matrix_input.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vf::py {
namespace {

/// Whether a struct-module item format is one double in native byte order.
bool is_native_double(const char* format) {
  if (format == nullptr) return false;  // plain bytes
  constexpr char kNativeOrder = std::endian::native == std::endian::little ? '<' : '>';
  if (*format == '@' || *format == '=' || *format == kNativeOrder ||
      (*format == '!' && kNativeOrder == '>'))
    ++format;
  return std::strcmp(format, "d") == 0;
}

}  // namespace

ValueBuffer::ValueBuffer(PyObject* object, const char* name) {
  require(PyObject_GetBuffer(object, &view_, PyBUF_RECORDS_RO));
  // From here the destructor will not run if this constructor throws: the
  // view is released by hand on every failure below.
  auto refuse = [&](const char* message, auto... args) {
    PyErr_Format(PyExc_ValueError, message, name, args...);
    PyBuffer_Release(&view_);
    throw PythonErrorSet{};
  };
  if (view_.ndim != 2)
    refuse("%s must be two-dimensional (one row per sample), not %d-dimensional", view_.ndim);
  if (!is_native_double(view_.format) || view_.itemsize != sizeof(double))
    refuse("%s must hold float64 items, not items of format '%s'",
           view_.format == nullptr ? "B" : view_.format);
  if (!PyBuffer_IsContiguous(&view_, 'C'))
    refuse("%s must be C-contiguous (numpy.ascontiguousarray makes a copy that is)");
  if (reinterpret_cast<std::uintptr_t>(view_.buf) % alignof(double) != 0)
    refuse("%s must be aligned to its items (numpy.ascontiguousarray makes a copy that is)");
  matrix_ = ValueMatrix{static_cast<const double*>(view_.buf),
                        static_cast<std::size_t>(view_.shape[0]),
                        static_cast<std::size_t>(view_.shape[1])};
}

}  // namespace vf::py
