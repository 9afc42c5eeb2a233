#pragma once
// The access state of Lin and Quad objects. While an operation reads an
// object, Python code that runs in the middle of the call (an __index__ or
// __float__ of another argument) must not replace the vectors under it; and
// while a setter or append writes, nothing may read. The guards below take a
// borrow in their constructor and give it back in their destructor, so no
// exception path can leave an object borrowed. A thread unwinding without
// the interpreter lock leaves the counter alone: the object is no longer
// its to touch.

#include <utility>

#include "binding/errors.hpp"
#include "binding/interpreter_lock.hpp"

namespace vf::py {

/// 0 when free, k > 0 while k readers hold the object, -1 while one writer
/// does. Guarded by the interpreter lock, like the object itself.
struct BorrowCounter {
  Py_ssize_t state = 0;
};

/// A reader's hold on an object with a `borrows` counter and a `value`.
template <class Object>
class SharedBorrow {
 public:
  explicit SharedBorrow(Object* object) : object_(object) {
    if (object->borrows.state < 0) raise(PyExc_RuntimeError, "Already mutably borrowed");
    ++object->borrows.state;
    keep_alive_ = OwnedRef::borrow(reinterpret_cast<PyObject*>(object));
  }
  SharedBorrow(SharedBorrow&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), keep_alive_(std::move(other.keep_alive_)) {}
  SharedBorrow& operator=(SharedBorrow&&) = delete;
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  ~SharedBorrow() {
    if (object_ == nullptr) return;
    if (holds_interpreter_lock())
      --object_->borrows.state;
    else
      report_unreleased("a borrow of a Lin or Quad");
  }

  const auto& value() const noexcept { return object_->value; }

 private:
  Object* object_;
  OwnedRef keep_alive_;
};

/// A writer's hold: no reader and no other writer at the same time.
template <class Object>
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(Object* object) : object_(object) {
    if (object->borrows.state != 0) raise(PyExc_RuntimeError, "Already borrowed");
    object->borrows.state = -1;
  }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  ~ExclusiveBorrow() {
    if (holds_interpreter_lock())
      object_->borrows.state = 0;
    else
      report_unreleased("a borrow of a Lin or Quad");
  }

  auto& value() const noexcept { return object_->value; }

 private:
  Object* object_;
};

}  // namespace vf::py
