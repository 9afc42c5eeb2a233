#include "binding/convert.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>

#include "binding/buffer_input.hpp"
#include "binding/errors.hpp"
#include "core/memory_budget.hpp"

namespace vf::py {
namespace {

constexpr const char* kStrRefusal = "a str cannot be converted into a vector";
constexpr std::size_t kMaxReserveHint = std::size_t{1} << 24;
// The first capacity push_back would give an empty vector is one; starting
// at 16 spares the smallest regrowths.
constexpr std::size_t kFirstCapacity = 16;

std::uint64_t long_to_index(PyObject* integer) {
  const unsigned long long value = PyLong_AsUnsignedLongLong(integer);
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

/// Heap bytes an item holds besides its place in the vector: a row's buffer
/// and the allocator's overhead for it.
template <class Item>
std::uint64_t heap_bytes_of(const Item& item) {
  if constexpr (std::is_arithmetic_v<Item>) {
    return 0;
  } else {
    return item.capacity() == 0 ? 0 : item.capacity() * sizeof(item[0]) + kBlockOverhead;
  }
}

/// Grows a full vector the way push_back would, once the budget allows it.
template <class Item>
void make_room(std::vector<Item>& out) {
  const std::size_t grown = std::max<std::size_t>(2 * out.capacity(), kFirstCapacity);
  require_memory(kReadingArguments, vector_bytes<Item>(grown));
  out.reserve(grown);
}

/// Appends items, asking the budget before the vector grows. Rows too
/// small to be measured one by one are measured together: after every
/// kUnmeasuredBytes of them, as much again must still be available.
template <class Item>
class Collector {
 public:
  /// Reserves `count` items once the budget allows it.
  void reserve(std::size_t count, bool = false) {
    require_memory(kReadingArguments, vector_bytes<Item>(count));
    out_.reserve(count);
  }
  void push_back(Item item) {
    if (out_.size() == out_.capacity()) make_room(out_);
    if constexpr (!std::is_arithmetic_v<Item>) {
      unmeasured_ += heap_bytes_of(item);
      if (unmeasured_ >= kUnmeasuredBytes) {
        require_memory(kReadingArguments, Bytes(unmeasured_));
        unmeasured_ = 0;
      }
    }
    out_.push_back(std::move(item));
  }
  std::size_t size() const { return out_.size(); }
  /// Gives back the room of a reservation that was not filled by half.
  void trim(std::size_t reserved) {
    if (out_.size() < reserved / 2) out_.shrink_to_fit();
  }
  std::vector<Item> take() { return std::move(out_); }

 private:
  std::vector<Item> out_;
  std::uint64_t unmeasured_ = 0;
};

/// Appends rows to a flat table, asking the budget before either of its
/// buffers grows. With the row count known, the items are sized from the
/// rows read so far, so rows of one length are held in one buffer of the
/// final size; otherwise (or once that guess falls short) the items grow
/// geometrically, as a vector's push_back would.
template <class T>
class RowCollector {
 public:
  /// Reserves `count` rows once the budget allows it; with `exact`, count
  /// is the number of rows that will come.
  void reserve(std::size_t count, bool exact = false) {
    require_memory(kReadingArguments, vector_bytes<std::size_t>(count + 1));
    out_.reserve(count, 0);
    if (exact) rows_expected_ = count;
  }
  void push_back(const std::vector<T>& row) {
    // A row takes one more row start (two for the first) and its items.
    if (out_.size() + 2 > out_.row_capacity()) {
      const std::size_t grown = std::max({2 * out_.row_capacity(), out_.size() + 2, kFirstCapacity});
      require_memory(kReadingArguments, vector_bytes<std::size_t>(grown));
      out_.reserve(grown - out_.size() - 1, 0);
    }
    const std::size_t need = out_.entries() + row.size();
    if (need > out_.value_capacity()) {
      const std::size_t rows = out_.size() + 1;
      if (rows_expected_ > rows && out_.value_capacity() == 0) guess_items(need, rows);
      if (need > out_.value_capacity()) {
        const std::size_t grown = std::max({2 * out_.value_capacity(), need, kFirstCapacity});
        require_memory(kReadingArguments, vector_bytes<T>(grown));
        out_.reserve(0, grown - out_.entries());
      }
    }
    out_.push_row(row);
  }
  std::size_t size() const { return out_.size(); }
  /// Gives back the room of a reservation that was not filled by half.
  void trim(std::size_t reserved) {
    if (out_.size() < reserved / 2) out_.shrink_to_fit();
  }
  Ragged<T> take() { return std::move(out_); }

 private:
  // The first buffer of items, as long as all rows at the average of the
  // `rows` read so far (`need` items), when that fits; else nothing.
  void guess_items(std::size_t need, std::size_t rows) {
    const Bytes guess = Bytes::of(need / rows + (need % rows != 0), rows_expected_);
    if (guess.saturated()) return;
    try {
      require_memory(kReadingArguments, vector_bytes<T>(guess.value()));
    } catch (const MemoryShortfall&) {
      return;  // the rows may be shorter on average: they grow as they come
    }
    out_.reserve(0, static_cast<std::size_t>(guess.value()));
  }

  Ragged<T> out_;
  std::size_t rows_expected_ = 0;
};

/// Calls convert_item on every item of a sequence, in iteration order, and
/// hands each result to a Sink (Collector or RowCollector). Numeric says
/// whether items are plain numbers.
template <class Sink, bool Numeric, class ConvertItem>
auto read_sequence(PyObject* object, ConvertItem convert_item) {
  if (PyUnicode_Check(object)) raise(PyExc_TypeError, kStrRefusal);
  if (!PySequence_Check(object)) raise_type_mismatch(object, "Sequence");

  Sink out;
  // Exact lists and tuples are read in place. A list is re-measured on every
  // step, as its iterator does, because converting an item can run Python
  // code that shrinks (or grows) it.
  if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
    const bool is_list = PyList_CheckExact(object);
    auto size = [&] { return is_list ? PyList_GET_SIZE(object) : PyTuple_GET_SIZE(object); };
    out.reserve(static_cast<std::size_t>(size()), true);
    for (Py_ssize_t i = 0; i < size(); ++i) {
      PyObject* item = is_list ? PyList_GET_ITEM(object, i) : PyTuple_GET_ITEM(object, i);
      // Turning an exact int or float into a number runs no Python code, so
      // nothing can free the item meanwhile; any other item is held while it
      // converts. Most items are numbers: they skip the reference count.
      if (Numeric && (PyFloat_CheckExact(item) || PyLong_CheckExact(item))) {
        out.push_back(convert_item(item));
      } else {
        OwnedRef held = OwnedRef::borrow(item);
        out.push_back(convert_item(held.get()));
      }
    }
    return out.take();
  }

  // A range knows its length. Any other __len__ is only a hint: it may
  // report far more than the sequence yields, so beyond kMaxReserveHint
  // items the vector grows as items arrive.
  const Py_ssize_t reported = PySequence_Size(object);
  std::size_t reserved = 0;
  if (reported < 0) {
    PyErr_Clear();
  } else {
    reserved = static_cast<std::size_t>(reported);
    if (!PyRange_Check(object)) reserved = std::min(reserved, kMaxReserveHint);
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
  out.trim(reserved);
  return out.take();
}

template <class Item, class ConvertItem>
std::vector<Item> to_vector(PyObject* object, ConvertItem convert_item) {
  return read_sequence<Collector<Item>, std::is_arithmetic_v<Item>>(object, convert_item);
}

/// A range's integer attribute as a long long; none when it does not fit.
std::optional<long long> range_field(PyObject* range, PyObject* name) {
  OwnedRef field = require(PyObject_GetAttr(range, name));
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(field.get(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw PythonErrorSet{};
  if (overflow != 0) return std::nullopt;
  return value;
}

/// A range of indices filled without making an int for every item, when
/// its first and last items are both indices (and so is every item between
/// them). Otherwise none: it is read item by item, which raises whatever
/// that raises.
std::optional<std::vector<std::uint64_t>> read_index_range(PyObject* object) {
  if (!PyRange_Check(object)) return std::nullopt;
  static PyObject* const start_name = require(PyUnicode_InternFromString("start")).release();
  static PyObject* const step_name = require(PyUnicode_InternFromString("step")).release();
  const Py_ssize_t length = PySequence_Size(object);
  if (length < 0) {  // more items than an index can count
    PyErr_Clear();
    return std::nullopt;
  }
  const std::optional<long long> start = range_field(object, start_name);
  const std::optional<long long> step = range_field(object, step_name);
  long long last;
  if (!start || !step || *start < 0 ||
      __builtin_mul_overflow(*step, static_cast<long long>(length > 0 ? length - 1 : 0), &last) ||
      __builtin_add_overflow(last, *start, &last) || last < 0)
    return std::nullopt;
  require_memory(kReadingArguments, vector_bytes<std::uint64_t>(static_cast<std::size_t>(length)));
  std::vector<std::uint64_t> out(static_cast<std::size_t>(length));
  auto value = static_cast<std::uint64_t>(*start);
  for (std::uint64_t& item : out) {
    item = value;
    value += static_cast<std::uint64_t>(*step);  // wraps past the last: never read
  }
  return out;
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
  if (auto range = read_index_range(object)) return std::move(*range);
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

std::vector<long double> to_long_double_list(PyObject* object,
                                             long double (*convert_item)(PyObject*)) {
  return to_vector<long double>(object, convert_item);
}

Ragged<std::uint64_t> to_index_rows(PyObject* object) {
  if (may_be_buffer(object))
    if (auto bulk = read_index_buffer_rows(object)) return std::move(*bulk);
  return read_sequence<RowCollector<std::uint64_t>, false>(object, to_index_list);
}

Ragged<float> to_coef_rows(PyObject* object) {
  if (may_be_buffer(object))
    if (auto bulk = read_coef_buffer_rows(object)) return std::move(*bulk);
  return read_sequence<RowCollector<float>, false>(object, to_coef_list);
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
