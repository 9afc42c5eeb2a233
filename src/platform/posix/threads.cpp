// Threads on POSIX systems (Linux, macOS).
#include <pthread.h>
#include <unistd.h>

#include <new>

#include "platform/threads.hpp"

namespace vf::platform {
namespace {

struct Start {
  void (*entry)(void*);
  void* argument;
};

void* run_start(void* raw) {
  const Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  start.entry(start.argument);
  return nullptr;
}

/// Destroys the attributes however the start goes.
struct Attributes {
  Attributes() : ok(pthread_attr_init(&attr) == 0) {}
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() {
    if (ok) pthread_attr_destroy(&attr);
  }
  pthread_attr_t attr;
  bool ok;
};

}  // namespace

long configured_processors() noexcept { return ::sysconf(_SC_NPROCESSORS_CONF); }

bool start_detached_thread(void (*entry)(void*), void* argument, std::size_t stack_bytes) noexcept {
  Attributes attributes;
  if (!attributes.ok || pthread_attr_setdetachstate(&attributes.attr, PTHREAD_CREATE_DETACHED) != 0)
    return false;
  pthread_attr_setstacksize(&attributes.attr, stack_bytes);  // else the default
  auto* start = new (std::nothrow) Start{entry, argument};
  if (start == nullptr) return false;
  pthread_t thread;
  if (pthread_create(&thread, &attributes.attr, run_start, start) != 0) {
    delete start;
    return false;
  }
  return true;
}

void after_fork_in_child(void (*handler)()) noexcept { pthread_atfork(nullptr, nullptr, handler); }

}  // namespace vf::platform
