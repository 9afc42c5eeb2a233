#include "core/parallel.hpp"

#include <pthread.h>

#include <mutex>
#include <new>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include "core/thread_name.hpp"

namespace vf {
namespace {

void wind_down_pool_before_fork() {
  // Waits for the pool's workers to exit. It declines (and returns false)
  // when another thread is inside a parallel map; the fork then goes ahead
  // as it would without this handler.
  tbb::task_scheduler_handle handle{tbb::attach{}};
  tbb::finalize(handle, std::nothrow);
}

class NameWorkers : public tbb::task_scheduler_observer {
 public:
  NameWorkers() { observe(true); }
  void on_scheduler_entry(bool is_worker) override {
    if (is_worker) name_this_thread("vf-pool");
  }
};

}  // namespace

void prepare_pool() {
  static std::once_flag once;
  std::call_once(once, [] {
    static NameWorkers name_workers;  // lives as long as the process
    pthread_atfork(wind_down_pool_before_fork, nullptr, nullptr);
  });
}

}  // namespace vf
