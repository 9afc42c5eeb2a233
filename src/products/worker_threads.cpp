#include "products/worker_threads.hpp"

#include <pthread.h>

namespace vf {

void name_this_thread(const char* name) noexcept { pthread_setname_np(pthread_self(), name); }

}  // namespace vf
