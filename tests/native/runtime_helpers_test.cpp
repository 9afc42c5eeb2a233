// Native check of the C++ and threads runtime pieces the modules lean on:
// exception_ptr's reference counting (a worker's failure travels in one),
// the allocator's overflow exception, one-time initialisation, atomic
// reference counts once threads run, and thread names. The release build
// (-DVELTRANEFUNC_MANYLINUX_2_28=ON) supplies or rebinds each of them, so
// CI runs this there as well as in the ordinary build.
// Built and run by ctest with -DVELTRANEFUNC_NATIVE_TESTS=ON.

#include <atomic>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#if defined(__GLIBCXX__)
#include <ext/atomicity.h>
#endif

#include "checks.hpp"
#include "platform/threads.hpp"

namespace {

using checks::check;

/// An exception that counts its living instances.
struct Probe {
  static inline int alive = 0;
  int id;
  explicit Probe(int id) : id(id) { ++alive; }
  Probe(const Probe& other) : id(other.id) { ++alive; }
  ~Probe() { --alive; }
};

/// The Probe an exception_ptr holds (rethrown and caught by reference).
const Probe* held_probe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Probe& probe) {
    return &probe;
  }
  return nullptr;
}

void check_exception_ptr_counts_references() {
  {
    std::exception_ptr first = std::make_exception_ptr(Probe(1));
    check(Probe::alive == 1, "make_exception_ptr keeps one Probe, not " +
                                 std::to_string(Probe::alive));
    const Probe* original = held_probe(first);
    {
      std::vector<std::exception_ptr> copies(100, first);
      check(Probe::alive == 1 && held_probe(copies.back()) == original,
            "copies of an exception_ptr share its exception");
    }
    check(Probe::alive == 1 && held_probe(first) == original,
          "destroying the copies keeps the exception the original holds");

    std::exception_ptr second = std::make_exception_ptr(Probe(2));
    std::exception_ptr kept = second;
    second = first;  // `kept` still holds Probe 2
    check(Probe::alive == 2 && held_probe(kept)->id == 2 && held_probe(second) == original,
          "assignment moves a reference, freeing nothing still held");
    kept = nullptr;
    check(Probe::alive == 1, "the last reference to Probe 2 frees it, " +
                                 std::to_string(Probe::alive) + " alive");
  }
  check(Probe::alive == 0,
        "the last reference frees the exception, " + std::to_string(Probe::alive) + " alive");

  // A failure that crosses threads the way a worker's does.
  {
    std::promise<int> sender;
    std::future<int> receiver = sender.get_future();
    std::thread worker([&] {
      try {
        throw Probe(3);
      } catch (...) {
        sender.set_exception(std::current_exception());
      }
    });
    worker.join();
    try {
      const int value = receiver.get();
      check(false, "the future gave a value (" + std::to_string(value) + ") for a failed worker");
    } catch (const Probe& probe) {
      check(probe.id == 3, "the worker's own exception arrives");
    }
  }
  check(Probe::alive == 0,
        "a worker's exception is freed with its channel, " + std::to_string(Probe::alive) +
            " alive");
}

void check_allocator_overflow_throws_bad_array_new_length() {
  volatile std::size_t count = static_cast<std::size_t>(-1) / 2;  // not folded away
  std::string thrown = "nothing";
  try {
    static_cast<void>(std::allocator<int>().allocate(count));
  } catch (const std::bad_array_new_length& error) {
    thrown = typeid(error) == typeid(std::bad_array_new_length) ? "ok" : typeid(error).name();
  } catch (const std::exception& error) {
    thrown = typeid(error).name();
  }
  check(thrown == "ok", "an allocation past size_t's bytes throws " + thrown);
}

void check_call_once_runs_once() {
  std::once_flag once;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] { std::call_once(once, [&] { ++runs; }); });
  for (auto& thread : threads) thread.join();
  check(runs == 1, "call_once ran its function " + std::to_string(runs) + " times");
}

#if defined(__GLIBCXX__)
void check_counts_are_atomic_once_threads_ran() {
  // libstdc++'s reference counts (shared_ptr, locales) skip the atomic
  // instruction while this says the process has one thread; it must not
  // say so once another thread has run.
  std::thread([] {}).join();
  check(!__gnu_cxx::__is_single_threaded(),
        "reference counts are updated without atomic instructions after a thread ran");
}
#endif

void check_thread_names_round_trip() {
  std::string seen;
  std::thread named([&] {
    vf::platform::name_this_thread("vf-probe");
    seen = vf::platform::current_thread_name();
  });
  named.join();
  check(seen == "vf-probe", "a named thread reads back \"" + seen + "\"");
}

}  // namespace

int main() {
  check_exception_ptr_counts_references();
  check_allocator_overflow_throws_bad_array_new_length();
  check_call_once_runs_once();
#if defined(__GLIBCXX__)
  // Only libstdc++ has the single-thread shortcut.
  check_counts_are_atomic_once_threads_ran();
#endif
  check_thread_names_round_trip();
  return checks::verdict();
}
