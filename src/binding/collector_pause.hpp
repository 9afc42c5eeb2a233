#pragma once
// Building many small objects that can never be part of a cycle (tuples of
// ints, keys of name tuples) without the cyclic collector walking them.

#include "binding/interpreter_lock.hpp"
#include "binding/python.hpp"

namespace vf::py {

/// Keeps the cyclic collector from running while results are built, and
/// gives the caller's setting back however the build ends. Millions of new
/// tuples would otherwise set off collections that walk the caller's whole
/// heap, although none of these objects can ever be part of a cycle.
/// Like every owner here, it touches nothing without the interpreter lock.
class CollectorPause {
 public:
  CollectorPause() noexcept : was_enabled_(PyGC_Disable()) {}
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;
  ~CollectorPause() {
    if (was_enabled_ && holds_interpreter_lock()) PyGC_Enable();
  }

 private:
  int was_enabled_;
};

/// A tuple of ints and tuples of ints can never be in a cycle; the
/// interpreter untracks such tuples itself, but only when a collection
/// first looks at them.
inline void untrack(PyObject* tuple) noexcept { PyObject_GC_UnTrack(tuple); }

}  // namespace vf::py
