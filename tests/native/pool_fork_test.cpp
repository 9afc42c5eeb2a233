// A child forked while another thread keeps the pool busy running maps of
// its own maps correctly and never waits on a lock held at the fork. POSIX
// only: Windows has no fork.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <thread>

#include "checks.hpp"
#include "core/parallel.hpp"

namespace {

using checks::check;

/// One child: a map, then its verdict as exit status. An alarm ends a child
/// that hangs, which its parent sees as a signal.
bool child_maps_correctly() {
  const auto out = vf::parallel_map(200'000, 1000, [](std::size_t i) { return 2 * i; });
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] != 2 * i) return false;
  return true;
}

void check_fork_while_busy() {
  std::atomic<bool> stop{false};
  // Short ranges, so that the pool's lock is taken most of the time.
  std::thread busy([&stop] {
    while (!stop) vf::parallel_for_ranges(64, 1, [](std::size_t, std::size_t) {});
  });
  int failed = 0;
  for (int fork_number = 0; fork_number < 100; ++fork_number) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(5);
      ::_exit(child_maps_correctly() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      if (++failed <= 3)
        std::fprintf(stderr, "fork %d: %s\n", fork_number,
                     WIFSIGNALED(status) ? "hung (ended by a signal)" : "wrong result");
    }
  }
  stop = true;
  busy.join();
  check(failed == 0, "children forked while the pool is busy map correctly");
}

}  // namespace

int main() {
  check_fork_while_busy();
  return checks::verdict();
}
