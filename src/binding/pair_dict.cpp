#include "binding/pair_dict.hpp"

#include <cstddef>
#include <vector>

namespace vf::py {
namespace {

/// Keeps the cyclic collector from running while the dict is filled, and
/// gives the caller's setting back however the fill ends. Millions of new
/// tuples would otherwise set off collections that walk the caller's whole
/// heap, although none of these objects can ever be part of a cycle.
class CollectorPause {
 public:
  CollectorPause() noexcept : was_enabled_(PyGC_Disable()) {}
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }

 private:
  int was_enabled_;
};

/// A tuple of ints and tuples of ints can never be in a cycle; the
/// interpreter untracks such tuples itself, but only when a collection
/// first looks at them.
void untrack(PyObject* tuple) noexcept { PyObject_GC_UnTrack(tuple); }

/// The name tuples (u, v), built on first use, one per rank.
class NameTuples {
 public:
  explicit NameTuples(const std::vector<BinaryName>& names)
      : names_(names), tuples_(names.size(), nullptr) {}
  NameTuples(const NameTuples&) = delete;
  NameTuples& operator=(const NameTuples&) = delete;
  ~NameTuples() {
    for (PyObject* tuple : tuples_) Py_XDECREF(tuple);
  }

  /// Borrowed; lives as long as this table.
  PyObject* get(std::uint32_t rank) {
    PyObject*& slot = tuples_[rank];
    if (slot == nullptr) slot = make(names_[rank]).release();
    return slot;
  }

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
};

OwnedRef key_of(PyObject* row, PyObject* column) {
  OwnedRef key = require(PyTuple_New(2));
  PyTuple_SET_ITEM(key.get(), 0, OwnedRef::borrow(row).release());
  PyTuple_SET_ITEM(key.get(), 1, OwnedRef::borrow(column).release());
  untrack(key.get());
  return key;
}

}  // namespace

OwnedRef pair_dict(const NamedEntries& entries) {
  const CollectorPause pause;
  NameTuples names(entries.names);
  OwnedRef dict = require(PyDict_New());
  for (std::size_t k = 0; k < entries.keys.size(); ++k) {
    const std::uint64_t packed = entries.keys[k];
    OwnedRef key = key_of(names.get(NamedEntries::row_rank(packed)),
                          names.get(NamedEntries::column_rank(packed)));
    OwnedRef value = require(PyFloat_FromDouble(static_cast<double>(entries.values[k])));
    require(PyDict_SetItem(dict.get(), key.get(), value.get()));
  }
  return dict;
}

}  // namespace vf::py
