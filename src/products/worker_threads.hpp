#pragma once
// Worker threads started for one call (the parallel square, the product of
// two Lin). A worker never lets an exception escape (only a forced unwind,
// which ends the thread): it hands its outcome back through a one-shot
// channel (std::promise / std::future), and the calling thread turns a
// failed outcome into the failed-result failure.

#include <exception>
#include <new>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/failure.hpp"
#include "platform/forced_unwind.hpp"
#include "platform/threads.hpp"

namespace vf {

/// A thread joined when it goes out of scope, also when unwinding: what
/// std::jthread does, which not every standard library has.
class JoiningThread {
 public:
  template <class Fn>
  explicit JoiningThread(Fn&& fn) : thread_(std::forward<Fn>(fn)) {}
  JoiningThread(JoiningThread&&) noexcept = default;
  JoiningThread& operator=(JoiningThread&&) = delete;
  ~JoiningThread() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

/// Starts a thread running fn(), or fails with "failed to spawn thread".
template <class Thread = std::thread, class Fn>
Thread spawn_thread(Fn&& fn) {
  try {
    return Thread(std::forward<Fn>(fn));
  } catch (const std::system_error&) {
    throw NativeError("failed to spawn thread");
  }
}

/// Runs work() on the current (worker) thread and sends what it returns, or
/// what it threw, on `channel`.
template <class T, class Work>
void run_and_send(std::promise<T>& channel, Work&& work) {
  try {
    if constexpr (std::is_void_v<T>) {
      work();
      channel.set_value();
    } else {
      channel.set_value(work());
    }
  } catch (const vf::ForcedUnwind&) {
    throw;
  } catch (...) {
    try {
      channel.set_exception(std::current_exception());
    } catch (const vf::ForcedUnwind&) {
      throw;
    } catch (...) {
      // The channel is already satisfied or gone: the receiver sees a broken
      // promise, which fails the call all the same.
    }
  }
}

/// Receives a worker's outcome. A worker's failure, or a channel that closed
/// without a message, becomes the failed-result failure with the worker's
/// own message as its description. A worker that ran out of memory is the
/// exception: its std::bad_alloc comes through as it is, to be reported as
/// such.
template <class T>
T receive(std::future<T>& channel,
          SourceLocation where = SourceLocation::current()) {
  try {
    return channel.get();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    fail_result(error.what(), where);
  } catch (const vf::ForcedUnwind&) {
    throw;
  } catch (...) {
    fail_result("worker thread failed", where);
  }
}

}  // namespace vf
