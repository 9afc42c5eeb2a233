#include "core/parallel.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>

#include <oneapi/tbb/global_control.h>

#include "core/memory_budget.hpp"

namespace vf {
namespace {

// Whether the pool has run a map and was not wound down since.
std::atomic<bool> pool_running{false};

// What starting the pool may take: oneTBB's own state, and for each of its
// threads a 4 MiB stack with its guard page, thread-local storage and
// scheduler state. Sweeps under an address-space limit on the 2-core build
// host saw start-up fail below 10 MiB of headroom (spinning forever below
// 3.5 MiB); this leaves three times that, and more for every processor.
constexpr std::uint64_t kPoolStartBase = std::uint64_t{32} << 20;
constexpr std::uint64_t kPoolStartPerThread = std::uint64_t{8} << 20;

std::uint64_t pool_start_headroom() {
  // The pool starts a thread for each processor the process may use, less
  // the caller; the processors present are an upper bound of that.
  const std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
  return kPoolStartBase + kPoolStartPerThread * threads;
}

bool enough_memory_to_start_pool() noexcept {
  try {
    return available_memory() >= pool_start_headroom();
  } catch (const std::bad_alloc&) {
    return false;  // too short of memory to even read the figures
  }
}

void wind_down_pool_before_fork() noexcept {
  // Waits for the pool's workers to exit, unless some other thread still
  // holds on to the pool: oneTBB attaches every thread that runs a parallel
  // map to the pool until that thread exits, and finalize declines (returns
  // false) while any such thread other than this one is alive, whether or
  // not it is inside a map, as it does when this thread is itself inside
  // one. The fork then goes ahead as it would without this handler, and
  // the pool keeps running. Without memory for the handle, likewise.
  try {
    tbb::task_scheduler_handle handle{tbb::attach{}};
    if (tbb::finalize(handle, std::nothrow)) pool_running.store(false);
  } catch (const std::exception&) {
  }
}

}  // namespace

bool pool_may_run() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(wind_down_pool_before_fork, nullptr, nullptr); });
  return pool_running.load(std::memory_order_relaxed) || enough_memory_to_start_pool();
}

void note_pool_ran() noexcept { pool_running.store(true, std::memory_order_relaxed); }

void rethrow_pool_failure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    throw PoolUnavailable();
  }
}

}  // namespace vf
