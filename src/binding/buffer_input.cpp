#include "binding/buffer_input.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "binding/convert.hpp"
#include "binding/errors.hpp"
#include "core/huge_pages.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {
namespace {

/// A type that a module defines in C, recognised by identity: the first
/// object whose type carries the expected name is checked against the type
/// the loaded module really exports, which is then remembered. A class that
/// only borrows the name never matches.
class KnownType {
 public:
  constexpr KnownType(const char* module, const char* attribute, const char* type_name)
      : module_(module), attribute_(attribute), type_name_(type_name) {}

  /// CAUTION: the first lookup reads an attribute of the module found in
  /// sys.modules, which runs Python code if that module is not a plain one.
  bool matches(PyTypeObject* type) {
    if (known_ != nullptr) return type == known_;
    if (std::strcmp(type->tp_name, type_name_) != 0) return false;
    OwnedRef found;
    if (OwnedRef name = OwnedRef::steal(PyUnicode_FromString(module_))) {
      if (OwnedRef module = OwnedRef::steal(PyImport_GetModule(name.get())))
        found = OwnedRef::steal(PyObject_GetAttrString(module.get(), attribute_));
    }
    PyErr_Clear();  // a module that cannot answer only means: no bulk reading
    if (found.get() != reinterpret_cast<PyObject*>(type)) return false;
    known_ = type;
    found.release();  // the reference is kept for the life of the process
    return true;
  }

 private:
  const char* module_;
  const char* attribute_;
  const char* type_name_;
  PyTypeObject* known_ = nullptr;
};

KnownType numpy_array{"numpy", "ndarray", "numpy.ndarray"};
KnownType array_array{"array", "array", "array.array"};

/// What the item-by-item path reads a buffer through. numpy hands out
/// numpy scalars for any byte order; array.array, bytes and bytearray hold
/// native items; memoryview unpacks only native formats, and fails on
/// others.
enum class Source { kNumpy, kNative, kMemoryview, kNone };

Source source_of(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  if (Py_IS_TYPE(object, &PyMemoryView_Type)) return Source::kMemoryview;
  if (PyBytes_CheckExact(object) || PyByteArray_CheckExact(object)) return Source::kNative;
  if (array_array.matches(type)) return Source::kNative;
  if (numpy_array.matches(type)) return Source::kNumpy;
  return Source::kNone;
}

enum class Kind { kSigned, kUnsigned, kFloat, kBool };

struct Element {
  Kind kind;
  Py_ssize_t size;
};

/// The item type a buffer format describes, or nothing for a format not
/// read here. Native formats ("@" or no prefix) have the platform's sizes;
/// numpy also writes "=" and, on a little-endian machine, "<" for this
/// machine's byte order with the standard sizes.
std::optional<Element> element_of(const char* format, Py_ssize_t itemsize, Source source) {
  if (format == nullptr) format = "B";
  bool standard = false;
  if (*format == '@') {
    ++format;
  } else if (*format == '=' || (*format == '<' && std::endian::native == std::endian::little)) {
    if (source != Source::kNumpy) return std::nullopt;
    standard = true;
    ++format;
  }
  if (format[0] == '\0' || format[1] != '\0') return std::nullopt;
  Element element;
  switch (format[0]) {
    case 'b': element = {Kind::kSigned, 1}; break;
    case 'B': element = {Kind::kUnsigned, 1}; break;
    case '?': element = {Kind::kBool, 1}; break;
    case 'h': element = {Kind::kSigned, standard ? 2 : Py_ssize_t{sizeof(short)}}; break;
    case 'H': element = {Kind::kUnsigned, standard ? 2 : Py_ssize_t{sizeof(short)}}; break;
    case 'i': element = {Kind::kSigned, standard ? 4 : Py_ssize_t{sizeof(int)}}; break;
    case 'I': element = {Kind::kUnsigned, standard ? 4 : Py_ssize_t{sizeof(int)}}; break;
    case 'l': element = {Kind::kSigned, standard ? 4 : Py_ssize_t{sizeof(long)}}; break;
    case 'L': element = {Kind::kUnsigned, standard ? 4 : Py_ssize_t{sizeof(long)}}; break;
    case 'q': element = {Kind::kSigned, 8}; break;
    case 'Q': element = {Kind::kUnsigned, 8}; break;
    case 'n':
      if (standard) return std::nullopt;
      element = {Kind::kSigned, Py_ssize_t{sizeof(Py_ssize_t)}};
      break;
    case 'N':
      if (standard) return std::nullopt;
      element = {Kind::kUnsigned, Py_ssize_t{sizeof(std::size_t)}};
      break;
    case 'f': element = {Kind::kFloat, 4}; break;
    case 'd': element = {Kind::kFloat, 8}; break;
    default: return std::nullopt;
  }
  if (element.size != itemsize) return std::nullopt;
  return element;
}

/// A buffer held for as long as it is read.
class HeldBuffer {
 public:
  /// Asks for the buffer with its format, shape and strides; an object
  /// that refuses (numpy's datetimes, say) is left to the item-by-item
  /// path, so its error is cleared.
  explicit HeldBuffer(PyObject* object) {
    held_ = PyObject_GetBuffer(object, &view_, PyBUF_FORMAT | PyBUF_STRIDES) == 0;
    if (!held_) PyErr_Clear();
  }
  ~HeldBuffer() {
    if (held_) PyBuffer_Release(&view_);
  }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;

  bool held() const { return held_; }
  const Py_buffer& view() const { return view_; }
  Py_ssize_t stride(int dimension) const {
    return view_.strides != nullptr ? view_.strides[dimension] : view_.itemsize;
  }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

template <class S>
S load(const char* at) {
  S value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

/// The item-by-item path's coefficient of one item: an integer goes through
/// a double, as its __float__ or int-to-float conversion does (a 64-bit
/// integer is rounded twice); a float32 is widened, which turns a
/// signalling NaN quiet; a bool is 1.0 or 0.0.
template <class S>
float coef_of(S value) {
  if constexpr (std::is_same_v<S, bool>) {
    return value ? 1.0f : 0.0f;
  } else if constexpr (std::is_same_v<S, float>) {
    constexpr std::uint32_t kQuietBit = 0x00400000;
    return value == value ? value
                          : std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) | kQuietBit);
  } else {
    return static_cast<float>(static_cast<double>(value));
  }
}

/// The item-by-item path's bound of one item (bound_input.hpp): an integer
/// exactly, but past the 64-bit signed range through a double, as an int
/// that large is read; a float as it is; a bool is 1 or 0.
template <class S>
long double bound_of(S value) {
  if constexpr (std::is_same_v<S, bool>) {
    return value ? 1.0L : 0.0L;
  } else if constexpr (std::is_same_v<S, std::uint64_t>) {
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<long double>(static_cast<double>(value))
               : static_cast<long double>(value);
  } else {
    return static_cast<long double>(value);
  }
}

/// Sets the error the item-by-item path gives for a negative index (the
/// interpreter's own) and unwinds.
[[noreturn]] void raise_negative_index() {
  OwnedRef minus_one = require(PyLong_FromLong(-1));
  PyLong_AsUnsignedLongLong(minus_one.get());
  throw PythonErrorSet{};
}

/// Converts `count` items of type S, `stride` bytes apart from `at`, into
/// `out`. Returns false when an index is negative.
template <class S, class Out>
bool convert_items(const char* at, Py_ssize_t stride, std::size_t count, Out* out) {
  bool negative = false;
  auto one = [&](std::size_t i, const char* item) {
    if constexpr (std::is_same_v<Out, float>) {
      if constexpr (std::is_same_v<S, bool>) {
        out[i] = coef_of(load<std::uint8_t>(item) != 0);
      } else {
        out[i] = coef_of(load<S>(item));
      }
    } else if constexpr (std::is_same_v<Out, long double>) {
      if constexpr (std::is_same_v<S, bool>) {
        out[i] = bound_of(load<std::uint8_t>(item) != 0);
      } else {
        out[i] = bound_of(load<S>(item));
      }
    } else {
      const S value = load<S>(item);
      if constexpr (std::is_signed_v<S>) negative |= value < 0;
      out[i] = static_cast<std::uint64_t>(value);
    }
  };
  // The contiguous loop is kept apart so that the compiler can vectorise it.
  if (stride == static_cast<Py_ssize_t>(sizeof(S))) {
    for (std::size_t i = 0; i < count; ++i) one(i, at + i * sizeof(S));
  } else {
    for (std::size_t i = 0; i < count; ++i) one(i, at + static_cast<Py_ssize_t>(i) * stride);
  }
  return !negative;
}

template <class Out>
bool convert_row(const Element& element, const char* at, Py_ssize_t stride, std::size_t count,
                 Out* out) {
  switch (element.kind) {
    case Kind::kBool: return convert_items<bool>(at, stride, count, out);
    case Kind::kFloat:
      return element.size == 4 ? convert_items<float>(at, stride, count, out)
                               : convert_items<double>(at, stride, count, out);
    case Kind::kSigned:
      switch (element.size) {
        case 1: return convert_items<std::int8_t>(at, stride, count, out);
        case 2: return convert_items<std::int16_t>(at, stride, count, out);
        case 4: return convert_items<std::int32_t>(at, stride, count, out);
        default: return convert_items<std::int64_t>(at, stride, count, out);
      }
    case Kind::kUnsigned:
      switch (element.size) {
        case 1: return convert_items<std::uint8_t>(at, stride, count, out);
        case 2: return convert_items<std::uint16_t>(at, stride, count, out);
        case 4: return convert_items<std::uint32_t>(at, stride, count, out);
        default: return convert_items<std::uint64_t>(at, stride, count, out);
      }
  }
  return true;
}

/// Whether items of this kind read as Out exactly as one by one. A float or
/// a bool is no index: the item-by-item path raises on the first one (with
/// the item's type in the message) or, when there is none, returns nothing.
template <class Out>
bool readable_as(const Element& element) {
  if constexpr (std::is_same_v<Out, std::uint64_t>) {
    return element.kind == Kind::kSigned || element.kind == Kind::kUnsigned;
  } else {
    return true;
  }
}

/// The buffer's element, when the object and its buffer are read here with
/// `dimensions` dimensions.
template <class Out>
std::optional<Element> bulk_element(const HeldBuffer& buffer, Source source, int dimensions) {
  if (!buffer.held()) return std::nullopt;
  const Py_buffer& view = buffer.view();
  if (view.ndim != dimensions || view.suboffsets != nullptr) return std::nullopt;
  const auto element = element_of(view.format, view.itemsize, source);
  if (!element || !readable_as<Out>(*element)) return std::nullopt;
  return element;
}

template <class Out>
std::optional<std::vector<Out>> read_buffer(PyObject* object) {
  const Source source = source_of(object);
  if (source == Source::kNone) return std::nullopt;
  const HeldBuffer buffer(object);
  const auto element = bulk_element<Out>(buffer, source, 1);
  if (!element) return std::nullopt;
  const auto count = static_cast<std::size_t>(buffer.view().shape[0]);
  require_memory(kReadingArguments, vector_bytes<Out>(count));
  std::vector<Out> out;
  resize_on_huge_pages(out, count);
  if (!convert_row(*element, static_cast<const char*>(buffer.view().buf), buffer.stride(0), count,
                   out.data()))
    raise_negative_index();
  return out;
}

template <class Out>
std::optional<std::vector<std::vector<Out>>> read_buffer_table(PyObject* object) {
  if (!numpy_array.matches(Py_TYPE(object))) return std::nullopt;
  const HeldBuffer buffer(object);
  const auto element = bulk_element<Out>(buffer, Source::kNumpy, 2);
  if (!element) return std::nullopt;
  const Py_buffer& view = buffer.view();
  const auto rows = static_cast<std::size_t>(view.shape[0]);
  const auto columns = static_cast<std::size_t>(view.shape[1]);
  const Bytes row_bytes =
      columns == 0 ? Bytes() : vector_bytes<Out>(columns) + Bytes(kBlockOverhead);
  require_memory(kReadingArguments,
                 vector_bytes<std::vector<Out>>(rows) + Bytes::of(rows, row_bytes.value()));
  std::vector<std::vector<Out>> out;
  out.reserve(rows);
  const char* at = static_cast<const char*>(view.buf);
  for (std::size_t b = 0; b < rows; ++b, at += buffer.stride(0)) {
    std::vector<Out>& row = out.emplace_back(columns);
    if (!convert_row(*element, at, buffer.stride(1), columns, row.data())) raise_negative_index();
  }
  return out;
}

template <class Out>
std::optional<Ragged<Out>> read_buffer_rows(PyObject* object) {
  if (!numpy_array.matches(Py_TYPE(object))) return std::nullopt;
  const HeldBuffer buffer(object);
  const auto element = bulk_element<Out>(buffer, Source::kNumpy, 2);
  if (!element) return std::nullopt;
  const Py_buffer& view = buffer.view();
  const auto rows = static_cast<std::size_t>(view.shape[0]);
  const auto columns = static_cast<std::size_t>(view.shape[1]);
  require_memory(kReadingArguments,
                 vector_bytes<std::size_t>(rows + 1) + vector_bytes<Out>(Bytes::of(rows, columns).value()));
  Ragged<Out> out;
  out.reserve(rows, rows * columns);
  out.add_rows(rows, [columns](std::size_t) { return columns; });
  const char* at = static_cast<const char*>(view.buf);
  for (std::size_t b = 0; b < rows; ++b, at += buffer.stride(0)) {
    if (!convert_row(*element, at, buffer.stride(1), columns, out[b].data()))
      raise_negative_index();
  }
  return out;
}

}  // namespace

std::optional<IndexPairs> read_index_buffer_pairs(PyObject* object) {
  if (!numpy_array.matches(Py_TYPE(object))) return std::nullopt;
  const HeldBuffer buffer(object);
  const auto element = bulk_element<std::uint64_t>(buffer, Source::kNumpy, 2);
  if (!element) return std::nullopt;
  const Py_buffer& view = buffer.view();
  const auto rows = static_cast<std::size_t>(view.shape[0]);
  const auto columns = static_cast<std::size_t>(view.shape[1]);
  require_memory(kReadingArguments,
                 vector_bytes<BinaryName>(rows) + vector_bytes<std::uint64_t>(rows));
  IndexPairs out{std::vector<BinaryName>(rows), columns};
  // Column by column, each a strided run that converts as fast as a row.
  std::vector<std::uint64_t> column(rows);
  const char* first = static_cast<const char*>(view.buf);
  for (std::size_t c = 0; c < columns; ++c) {
    if (!convert_row(*element, first + static_cast<Py_ssize_t>(c) * buffer.stride(1),
                     buffer.stride(0), rows, column.data()))
      raise_negative_index();
    if (c == 0)
      for (std::size_t b = 0; b < rows; ++b) out.pairs[b].first = column[b];
    else if (c == 1)
      for (std::size_t b = 0; b < rows; ++b) out.pairs[b].second = column[b];
  }
  return out;
}

std::optional<Ragged<std::uint64_t>> read_index_buffer_rows(PyObject* object) {
  return read_buffer_rows<std::uint64_t>(object);
}

std::optional<Ragged<float>> read_coef_buffer_rows(PyObject* object) {
  return read_buffer_rows<float>(object);
}

std::optional<std::vector<std::uint64_t>> read_index_buffer(PyObject* object) {
  return read_buffer<std::uint64_t>(object);
}

std::optional<std::vector<float>> read_coef_buffer(PyObject* object) {
  return read_buffer<float>(object);
}

std::optional<std::vector<long double>> read_bound_buffer(PyObject* object) {
  return read_buffer<long double>(object);
}

std::optional<std::vector<std::vector<std::uint64_t>>> read_index_buffer_table(PyObject* object) {
  return read_buffer_table<std::uint64_t>(object);
}

std::optional<std::vector<std::vector<float>>> read_coef_buffer_table(PyObject* object) {
  return read_buffer_table<float>(object);
}

}  // namespace vf::py
