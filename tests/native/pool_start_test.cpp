// The data-parallel map when the pool's threads cannot be created: it runs
// serially on the calling thread, with the same result; a later map does not
// try again, and the pool starts when a memory check starts it once threads
// can be had again. Failures of the map's body pass through
// unchanged, an allocation failure included. Thread creation is made to
// fail by taking pthread_create over in this executable.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "core/failure.hpp"
#include "core/parallel.hpp"
#include "platform/threads.hpp"

using checks::check;

namespace {

std::atomic<bool> threads_fail{false};
std::atomic<int> creations_refused{0};

constexpr std::size_t kGrain = 1024;
constexpr std::size_t kSize = 64 * kGrain;

/// What one map over kSize elements saw: the threads that ran its ranges,
/// the ranges, and whether every element was written.
struct Run {
  std::set<std::thread::id> threads;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  bool doubled_all = true;
};

Run run_map() {
  Run run;
  std::mutex mutex;
  std::vector<int> out(kSize);
  vf::parallel_for_ranges(kSize, kGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = 2 * static_cast<int>(i);
    // long enough that every worker gets a range of it
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(mutex);
    run.threads.insert(std::this_thread::get_id());
    run.ranges.emplace_back(begin, end);
  });
  for (std::size_t i = 0; i < kSize; ++i)
    if (out[i] != 2 * static_cast<int>(i)) run.doubled_all = false;
  return run;
}

/// What a map over kSize elements threw: its what(), or "" when it returned.
template <class Exception, class Body>
std::string failure_of(Body body) {
  try {
    vf::parallel_for_ranges(kSize, kGrain, body);
  } catch (const Exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace

// Interposed before the C library's (exported, so the pool's calls land
// here): fails as the system does when it runs out of threads.
extern "C" [[gnu::visibility("default")]] int pthread_create(pthread_t* thread,
                                                             const pthread_attr_t* attr,
                                                             void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (threads_fail.load()) {
    creations_refused.fetch_add(1);
    return EAGAIN;
  }
  return next(thread, attr, start, arg);
}

int main() {
  const bool parallel_host = vf::platform::usable_processors() > 1;

  // No thread can be created: the whole map runs as one range on the caller.
  threads_fail = true;
  {
    const Run run = run_map();
    check(run.threads == std::set{std::this_thread::get_id()}, "no threads: runs on the caller");
    check(run.ranges == std::vector<std::pair<std::size_t, std::size_t>>{{0, kSize}},
          "no threads: one range");
    check(run.doubled_all, "no threads: serial result");
    check(!parallel_host || creations_refused.load() > 0, "no threads: a start was tried");
    const int refused = creations_refused.load();
    run_map();
    check(creations_refused.load() == refused, "no threads: a later map does not try again");
  }

  // Failures of the body pass unchanged, even when they read like the
  // pool's own, whether the pool runs or not.
  // The failure comes from a range after the first, which a worker may
  // run; on a host of one processor the map is one range, which throws.
  const auto throw_beyond_first = [](auto exception) {
    return [exception](std::size_t begin, std::size_t end) {
      if (begin > 0 || end == kSize) throw exception;
    };
  };
  for (const bool fail : {true, false}) {
    threads_fail = fail;
    const std::string when = fail ? " (no threads)" : " (pool)";
    if (!fail) {
      check(failure_of<vf::NativeError>(throw_beyond_first(vf::NativeError("body failed"))) ==
                "body failed",
            "NativeError of the body" + when);
    }
    check(failure_of<std::runtime_error>([](std::size_t, std::size_t) {
            throw std::runtime_error("pthread_create has failed: from the body");
          }) == "pthread_create has failed: from the body",
          "runtime_error of the body" + when);
    try {
      vf::parallel_for_ranges(kSize, kGrain, [](std::size_t, std::size_t) { throw std::bad_alloc(); });
      check(false, "bad_alloc of the body: no failure" + when);
    } catch (const std::bad_alloc& failure) {
      check(typeid(failure) == typeid(std::bad_alloc), "bad_alloc of the body changed" + when);
    }
  }

  // Threads can be created again: a map alone does not start the pool, a
  // memory check's start does, and the pool shares the work.
  threads_fail = false;
  check(run_map().threads.size() == 1, "after the failures: a map does not start the pool");
  vf::start_pool(0);
  const Run run = run_map();
  check(run.doubled_all, "after the failures: parallel result");
  check(!parallel_host || run.threads.size() > 1, "after the failures: the pool runs");
  return checks::verdict();
}
