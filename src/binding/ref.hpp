#pragma once
#include <utility>

#include "binding/interpreter_lock.hpp"

namespace vf::py {

/// Owns one strong reference to a Python object (or none). Move-only; the
/// factory says whether the reference is stolen or a new one is taken.
/// Without the interpreter lock (a thread ended during finalisation) the
/// reference is leaked instead of released; outside any entry point, where
/// the lock cannot be known, also leaked, but reported (report_unreleased).
class OwnedRef {
 public:
  OwnedRef() noexcept = default;
  /// Takes over a reference the caller owns (a "new reference" result).
  static OwnedRef steal(PyObject* object) noexcept { return OwnedRef(object); }
  /// Takes a new reference to a borrowed object.
  static OwnedRef borrow(PyObject* object) noexcept {
    Py_XINCREF(object);
    return OwnedRef(object);
  }

  OwnedRef(OwnedRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  OwnedRef& operator=(OwnedRef&& other) noexcept {
    OwnedRef(std::move(other)).swap(*this);
    return *this;
  }
  OwnedRef(const OwnedRef&) = delete;
  OwnedRef& operator=(const OwnedRef&) = delete;
  ~OwnedRef() {
    if (object_ == nullptr) return;
    if (holds_interpreter_lock())
      Py_DECREF(object_);
    else
      report_unreleased("a reference to a Python object");
  }

  PyObject* get() const noexcept { return object_; }
  /// Releases the reference now. Only while holding the lock: a loop that
  /// drops one item per step does so rather than have the destructor ask
  /// for the lock every time.
  void reset() noexcept { Py_XDECREF(std::exchange(object_, nullptr)); }
  /// Hands the reference to the caller, who now owns it.
  PyObject* release() noexcept { return std::exchange(object_, nullptr); }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  void swap(OwnedRef& other) noexcept { std::swap(object_, other.object_); }

 private:
  explicit OwnedRef(PyObject* object) noexcept : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace vf::py
