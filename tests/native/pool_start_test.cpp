// The data-parallel map when the pool cannot start: with too little memory
// left it runs serially on the calling thread, and when the pool's own
// threads cannot be created the failure is a std::bad_alloc; failures of the
// map's body pass through unchanged. Thread creation is made to fail by
// taking pthread_create over in this executable.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "checks.hpp"
#include "core/failure.hpp"
#include "core/memory_budget.hpp"
#include "core/parallel.hpp"

using checks::check;

namespace {

std::atomic<bool> threads_fail{false};

constexpr std::size_t kGrain = 1024;
constexpr std::size_t kSize = 64 * kGrain;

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

bool doubles_all() {
  std::vector<int> out(kSize);
  vf::parallel_for_ranges(kSize, kGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = 2 * static_cast<int>(i);
  });
  for (std::size_t i = 0; i < kSize; ++i)
    if (out[i] != 2 * static_cast<int>(i)) return false;
  return true;
}

}  // namespace

// Interposed before the C library's (exported, so oneTBB's calls land here):
// fails as the system does when it runs out of threads.
extern "C" [[gnu::visibility("default")]] int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (threads_fail.load()) return EAGAIN;
  return next(thread, attr, start, arg);
}

int main() {
  // No pool yet and no memory to start one: one serial call on this thread.
  vf::set_available_memory_for_testing(0);
  {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    vf::parallel_for_ranges(kSize, kGrain, [&](std::size_t begin, std::size_t end) {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      ranges.emplace_back(begin, end);
    });
    check(threads == std::set{std::this_thread::get_id()}, "short of memory: runs on the caller");
    check(ranges == std::vector<std::pair<std::size_t, std::size_t>>{{0, kSize}},
          "short of memory: one range");
    check(doubles_all(), "short of memory: serial result");
  }

  // Memory enough, but no thread can be created: the pool's failure is an
  // allocation failure, not a native one.
  vf::set_available_memory_for_testing(std::uint64_t{1} << 40);
  threads_fail = true;
  bool pool_failed = false;
  try {
    doubles_all();
  } catch (const vf::PoolUnavailable&) {
    pool_failed = true;
  } catch (...) {
    check(false, "no threads: a failure other than PoolUnavailable");
  }
  threads_fail = false;
  if (!pool_failed) std::printf("note: the pool needed no new thread on this host\n");

  // Failures of the body pass unchanged, whichever thread meets them, even
  // when they read like the pool's own.
  const auto throw_beyond_first = [](auto exception) {
    return [exception](std::size_t begin, std::size_t) {
      if (begin > 0) throw exception;
    };
  };
  check(failure_of<vf::NativeError>(throw_beyond_first(vf::NativeError("body failed"))) ==
            "body failed",
        "NativeError of the body");
  check(failure_of<std::runtime_error>(throw_beyond_first(
            std::runtime_error("pthread_create has failed: from the body"))) ==
            "pthread_create has failed: from the body",
        "runtime_error of the body");
  try {
    vf::parallel_for_ranges(kSize, kGrain, throw_beyond_first(std::bad_alloc()));
    check(false, "bad_alloc of the body: no failure");
  } catch (const vf::PoolUnavailable&) {
    check(false, "bad_alloc of the body became PoolUnavailable");
  } catch (const std::bad_alloc&) {
  }

  // The pool works once threads can be created again.
  check(doubles_all(), "after the failures: parallel result");
  vf::set_available_memory_for_testing(std::nullopt);
  return checks::verdict();
}
