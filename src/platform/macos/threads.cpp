// macOS (written to Apple's documented calls, untested): processors online,
// and thread names (a thread can name only itself there).
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/threads.hpp"

namespace vf::platform {

unsigned usable_processors(const ProcessorSources&) noexcept {
  return static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

void name_this_thread(const char* name) noexcept { pthread_setname_np(name); }

std::string current_thread_name() {
  if (pthread_main_np() != 0) return "main";
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

}  // namespace vf::platform
