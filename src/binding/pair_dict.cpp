#include "binding/pair_dict.hpp"

#include <cstddef>
#include <vector>

#include "binding/collector_pause.hpp"
#include "binding/interpreter_lock.hpp"
#include "binding/object_costs.hpp"

namespace vf::py {
namespace {

/// The name tuples (u, v), built on first use, one per rank.
class NameTuples {
 public:
  explicit NameTuples(const std::vector<BinaryName>& names)
      : names_(names), tuples_(names.size(), nullptr), hashes_(names.size(), -1) {}
  NameTuples(const NameTuples&) = delete;
  NameTuples& operator=(const NameTuples&) = delete;
  ~NameTuples() {
    if (!holds_interpreter_lock()) return;
    for (PyObject* tuple : tuples_) Py_XDECREF(tuple);
  }

  /// Borrowed; lives as long as this table.
  PyObject* get(std::uint32_t rank) {
    PyObject*& slot = tuples_[rank];
    if (slot == nullptr) {
      OwnedRef tuple = make(names_[rank]);
      const Py_hash_t hash = PyObject_Hash(tuple.get());
      if (hash == -1) throw PythonErrorSet{};
      hashes_[rank] = hash;
      slot = tuple.release();
    }
    return slot;
  }
  /// The hash of get(rank), which must have been called.
  Py_hash_t hash(std::uint32_t rank) const { return hashes_[rank]; }

 private:
  static OwnedRef make(const BinaryName& name) {
    OwnedRef first = require(PyLong_FromUnsignedLongLong(name.first));
    OwnedRef second = require(PyLong_FromUnsignedLongLong(name.second));
    OwnedRef tuple = require(PyTuple_New(2));
    PyTuple_SET_ITEM(tuple.get(), 0, first.release());
    PyTuple_SET_ITEM(tuple.get(), 1, second.release());
    untrack(tuple.get());
    return tuple;
  }

  const std::vector<BinaryName>& names_;
  std::vector<PyObject*> tuples_;
  std::vector<Py_hash_t> hashes_;
};

/// hash((a, b)) from hash(a) and hash(b): the interpreter's tuple hash
/// (xxHash lanes) for two items. Saves hashing both names again for every
/// key; pair_dict checks it against the interpreter before relying on it.
Py_hash_t pair_hash(Py_hash_t first, Py_hash_t second) noexcept {
  static_assert(sizeof(Py_uhash_t) == 8);
  constexpr Py_uhash_t kPrime1 = 11400714785074694791ULL;
  constexpr Py_uhash_t kPrime2 = 14029467366897019727ULL;
  constexpr Py_uhash_t kPrime5 = 2870177450012600261ULL;
  Py_uhash_t acc = kPrime5;
  for (const Py_uhash_t lane : {static_cast<Py_uhash_t>(first), static_cast<Py_uhash_t>(second)}) {
    acc += lane * kPrime2;
    acc = (acc << 31) | (acc >> 33);
    acc *= kPrime1;
  }
  acc += Py_uhash_t{2} ^ (kPrime5 ^ 3527539UL);
  if (acc == static_cast<Py_uhash_t>(-1)) return 1546275796;
  return static_cast<Py_hash_t>(acc);
}

/// dict[key] = value, with the key's hash already known. The interpreter
/// takes the hash as given only through private API, which 3.13 no longer
/// declares; from then on the dict hashes the key itself.
int set_item_known_hash(PyObject* dict, PyObject* key, PyObject* value, Py_hash_t hash) {
#if PY_VERSION_HEX < 0x030D0000
  return _PyDict_SetItem_KnownHash(dict, key, value, hash);
#else
  static_cast<void>(hash);
  return PyDict_SetItem(dict, key, value);
#endif
}

OwnedRef key_of(PyObject* row, PyObject* column) {
  OwnedRef key = require(PyTuple_New(2));
  PyTuple_SET_ITEM(key.get(), 0, OwnedRef::borrow(row).release());
  PyTuple_SET_ITEM(key.get(), 1, OwnedRef::borrow(column).release());
  untrack(key.get());
  return key;
}

}  // namespace

Bytes pair_dict_bytes(const costs::ExportShape& shape) {
  constexpr std::uint64_t kNameBytes =
      tuple_bytes(2) + 2 * kIndexBytes + sizeof(PyObject*) + sizeof(Py_hash_t);
  return dict_bytes(shape.entries, tuple_bytes(2) + kFloatBytes) +
         Bytes::of(used_names(shape), kNameBytes);
}

OwnedRef pair_dict(const NamedEntries& entries) {
  const CollectorPause pause;
  NameTuples names(entries.names);
  OwnedRef dict = require(PyDict_New());
  // Trust pair_hash only once the interpreter agrees on the first key.
  bool known_hash = true;
  for (std::size_t k = 0; k < entries.keys.size(); ++k) {
    const std::uint32_t row = NamedEntries::row_rank(entries.keys[k]);
    const std::uint32_t column = NamedEntries::column_rank(entries.keys[k]);
    OwnedRef key = key_of(names.get(row), names.get(column));
    OwnedRef value = require(PyFloat_FromDouble(static_cast<double>(entries.values[k])));
    const Py_hash_t hash = pair_hash(names.hash(row), names.hash(column));
    if (k == 0) known_hash = PyObject_Hash(key.get()) == hash;
    if (known_hash)
      require(set_item_known_hash(dict.get(), key.get(), value.get(), hash));
    else
      require(PyDict_SetItem(dict.get(), key.get(), value.get()));
    // The dict holds them now; dropped here, with the lock, so that the
    // destructors need not ask for it once per entry.
    key.reset();
    value.reset();
  }
  return dict;
}

}  // namespace vf::py
