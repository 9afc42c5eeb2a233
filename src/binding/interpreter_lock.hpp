#pragma once
// Whether the calling thread holds the interpreter lock. Destructors of
// owners of Python objects ask before they touch one: a thread that the
// interpreter ends during finalisation (see platform/forced_unwind.hpp) unwinds
// through an entry point without the lock, and leaking a reference while
// the process exits is better than racing the thread that finalises.
//
// Why not PyGILState_Check(): it answers 1 whenever its check is disabled
// (once a sub-interpreter has been created) or its thread-state key is gone
// (late in finalisation), and it only knows the thread state that
// PyGILState_Ensure gave the thread. Instead each entry point records the
// thread state it was entered with, and the lock is held while that state is
// the interpreter's current one. On 3.11 the current state is a process-wide
// variable naming the lock's holder (the finalising main thread, say); from
// 3.12 on it is per thread and NULL while the thread waits for the lock.
// The comparison is right in both, and reads nothing but two pointers.

#include <utility>

#include "binding/python.hpp"
#include "platform/threads.hpp"

namespace vf::py {
namespace detail {

VF_TLS_AT_THREAD_START inline thread_local PyThreadState* entered_with = nullptr;

inline PyThreadState* current_thread_state() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
  return PyThreadState_GetUnchecked();
#else
  return _PyThreadState_UncheckedGet();
#endif
}

}  // namespace detail

/// Records, for the life of an entry point's call, the thread state the
/// calling thread holds the lock with. Create only while holding the lock.
class EntryThreadState {
 public:
  EntryThreadState() noexcept
      : previous_(std::exchange(detail::entered_with, PyThreadState_Get())) {}
  EntryThreadState(const EntryThreadState&) = delete;
  EntryThreadState& operator=(const EntryThreadState&) = delete;
  ~EntryThreadState() { detail::entered_with = previous_; }

 private:
  PyThreadState* previous_;
};

/// True while the calling thread holds the lock with the thread state of
/// the innermost entry point it is in; false outside any entry point.
inline bool holds_interpreter_lock() noexcept {
  PyThreadState* entered = detail::entered_with;
  return entered != nullptr && detail::current_thread_state() == entered;
}

/// True inside some entry point's call on the calling thread.
inline bool inside_entry_point() noexcept { return detail::entered_with != nullptr; }

/// For the destructors of owners of Python objects that find they cannot
/// release (holds_interpreter_lock() false). Inside an entry point that is
/// a thread ended during finalisation: it stays silent. Outside any entry
/// point nothing says whether the lock is held, so the object is left as it
/// is, and since only a fault of this module's code puts an owner there
/// (one made in a slot that is not guarded, a static one), the first such
/// leak of the process is reported on standard error, naming `owner`.
void report_unreleased(const char* owner) noexcept;

/// The number of owners report_unreleased has seen outside entry points.
unsigned long unreleased_outside_entry_points() noexcept;

}  // namespace vf::py
