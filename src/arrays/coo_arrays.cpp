#include "arrays/coo_arrays.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "arrays/array_object.hpp"
#include "binding/collector_pause.hpp"
#include "binding/object_costs.hpp"

namespace vf::py {
namespace {

static_assert(sizeof(unsigned int) == sizeof(std::uint32_t), "format \"I\" is a 32-bit rank");
static_assert(sizeof(float) == 4, "format \"f\" is a float32");

// A key is (row rank << 32) | column rank: where each half lies in memory.
constexpr std::size_t kRowOffset = std::endian::native == std::endian::little ? 4 : 0;
constexpr std::size_t kColumnOffset = 4 - kRowOffset;
constexpr Py_ssize_t kRankBytes = sizeof(std::uint32_t);
constexpr Py_ssize_t kKeyBytes = sizeof(std::uint64_t);

/// The list of name tuples (u, v). The tuples are untracked and the
/// collector paused while they are built: they can never be in a cycle.
OwnedRef name_list(const std::vector<BinaryName>& names) {
  const CollectorPause pause;
  OwnedRef list = require(PyList_New(static_cast<Py_ssize_t>(names.size())));
  for (std::size_t i = 0; i < names.size(); ++i) {
    OwnedRef first = require(PyLong_FromUnsignedLongLong(names[i].first));
    OwnedRef second = require(PyLong_FromUnsignedLongLong(names[i].second));
    OwnedRef tuple = require(PyTuple_New(2));
    PyTuple_SET_ITEM(tuple.get(), 0, first.release());
    PyTuple_SET_ITEM(tuple.get(), 1, second.release());
    untrack(tuple.get());
    PyList_SET_ITEM(list.get(), i, tuple.release());
  }
  return list;
}

/// The plain names as an array of unsigned 64-bit integers (format "Q").
OwnedRef name_array(const std::vector<BinaryName>& names) {
  static_assert(sizeof(unsigned long long) == sizeof(std::uint64_t), "format \"Q\" is 64 bits");
  auto numbers = std::make_shared<std::vector<std::uint64_t>>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) (*numbers)[i] = names[i].first;
  const auto count = static_cast<Py_ssize_t>(numbers->size());
  const void* first = numbers->data();
  return new_array({std::move(numbers), first, count, sizeof(std::uint64_t),
                    sizeof(std::uint64_t), "Q"});
}

OwnedRef variables_of(const std::vector<BinaryName>& names, bool plain) {
  return plain ? name_array(names) : name_list(names);
}

OwnedRef rank_array(const std::shared_ptr<const UninitializedVector<std::uint64_t>>& keys,
                    std::size_t offset) {
  const Py_ssize_t count = static_cast<Py_ssize_t>(keys->size());
  const void* first =
      count == 0 ? nullptr : reinterpret_cast<const std::byte*>(keys->data()) + offset;
  return new_array({keys, first, count, kRankBytes, kKeyBytes, "I"});
}

OwnedRef float_array(const std::shared_ptr<const std::vector<float>>& values) {
  return new_array({values, values->data(), static_cast<Py_ssize_t>(values->size()),
                    sizeof(float), sizeof(float), "f"});
}

/// The rows, cols and coefs arrays over the keys and values, which they
/// take over.
std::array<OwnedRef, 3> entry_arrays(UninitializedVector<std::uint64_t>&& key_vector,
                                     std::vector<float>&& value_vector) {
  auto keys = std::make_shared<const UninitializedVector<std::uint64_t>>(std::move(key_vector));
  auto values = std::make_shared<const std::vector<float>>(std::move(value_vector));
  return {rank_array(keys, kRowOffset), rank_array(keys, kColumnOffset), float_array(values)};
}

OwnedRef tuple_of(std::initializer_list<OwnedRef*> items) {
  OwnedRef result = require(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
  Py_ssize_t i = 0;
  for (OwnedRef* item : items) PyTuple_SET_ITEM(result.get(), i++, item->release());
  return result;
}

}  // namespace

Bytes coo_arrays_bytes(const costs::ExportShape& shape) {
  // The renumbering of used names adds a rank of 4 bytes per name. Plain
  // names take an array of 8 bytes a name instead of the tuples: less.
  return Bytes::of(used_names(shape),
                   sizeof(PyObject*) + tuple_bytes(2) + 2 * kIndexBytes + sizeof(std::uint32_t));
}

OwnedRef coo_arrays(NamedEntries&& entries, bool plain) {
  OwnedRef variables = variables_of(entries.names, plain);
  auto [rows, cols, coefs] = entry_arrays(std::move(entries.keys), std::move(entries.values));
  return tuple_of({&variables, &rows, &cols, &coefs});
}

Bytes vectors_arrays_bytes(const costs::ExportShape& shape) {
  // The linear biases are the diagonal split off, counted with the export.
  return coo_arrays_bytes(shape);
}

OwnedRef vectors_arrays(NamedVectors&& vectors, bool plain) {
  OwnedRef variables = variables_of(vectors.names, plain);
  OwnedRef linear =
      float_array(std::make_shared<const std::vector<float>>(std::move(vectors.linear)));
  auto [rows, cols, coefs] = entry_arrays(std::move(vectors.keys), std::move(vectors.values));
  return tuple_of({&variables, &linear, &rows, &cols, &coefs});
}

}  // namespace vf::py
