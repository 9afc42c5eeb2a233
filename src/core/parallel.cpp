#include "core/parallel.hpp"

#include <pthread.h>

#include <mutex>
#include <new>

#include <oneapi/tbb/global_control.h>

namespace vf {
namespace {

void wind_down_pool_before_fork() {
  // Waits for the pool's workers to exit. It declines (and returns false)
  // when another thread is inside a parallel map; the fork then goes ahead
  // as it would without this handler.
  tbb::task_scheduler_handle handle{tbb::attach{}};
  tbb::finalize(handle, std::nothrow);
}

}  // namespace

void prepare_pool() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(wind_down_pool_before_fork, nullptr, nullptr); });
}

}  // namespace vf
