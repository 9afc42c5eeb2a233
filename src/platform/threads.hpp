#pragma once
// The system's threads as the pool and the failure reports need them.

#include <cstddef>
#include <string>

// A thread_local of a module loaded at run time is allocated on a thread's
// first use of it, and glibc ends the process when that allocation finds no
// memory. Marked with this, a small one lives in the block each thread gets
// as it starts, so that running out of memory fails the start instead.
#if defined(__ELF__)
#define VF_TLS_AT_THREAD_START [[gnu::tls_model("initial-exec")]]
#else
#define VF_TLS_AT_THREAD_START
#endif

namespace vf::platform {

/// Where Linux tells the processor time a process may take: the system's
/// files unless a test points them at fixtures (unused elsewhere).
struct ProcessorSources {
  std::string self_cgroup = "/proc/self/cgroup";
  std::string cgroup_root = "/sys/fs/cgroup";  // version 1 groups under <root>/cpu
};

/// Processors this process may run on (its affinity mask where the system
/// has one), at least 1. On Linux no more than the processor time its
/// control groups allow, rounded up: a container given two processors' time
/// on a large machine gains nothing from more threads than two.
unsigned usable_processors(const ProcessorSources& sources = {}) noexcept;

/// Processors configured in the machine, as the system reports them (may
/// be below 1 when it cannot tell).
long configured_processors() noexcept;

/// Starts a thread running entry(argument) with a stack of `stack_bytes`,
/// never to be joined. False, with nothing started, when the system has no
/// thread or memory to give.
bool start_detached_thread(void (*entry)(void*), void* argument, std::size_t stack_bytes) noexcept;

/// Names the calling thread, as failure reports and debuggers show it (at
/// most 15 characters are kept).
void name_this_thread(const char* name) noexcept;

/// "main" for the process's first thread, else the thread's name.
std::string current_thread_name();

/// Has `handler` run in the child process after every fork() (nothing where
/// the system cannot fork). It runs in a process with one thread, where any
/// lock another thread held at the fork stays held: it must take none.
void after_fork_in_child(void (*handler)()) noexcept;

}  // namespace vf::platform
