// Which files a memory check opens. The list of the process's groups is
// read once (per process and sources) and kept; each later check opens only
// the figures that can change (limits, usage, cache) of groups that have a
// limit file, with no doubled slash in any path. A child after fork reads
// the list afresh. fopen is taken over in this executable to log the paths.

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "fixture_root.hpp"
#include "core/memory_budget.hpp"

using checks::check;
using checks::FixtureRoot;

namespace {

std::vector<std::string>* opened = nullptr;  // logged while set

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
std::string mib(std::uint64_t n) { return std::to_string(n * kMiB) + "\n"; }

/// The paths one check opens, relative to the fixture root, and its figure.
std::pair<std::vector<std::string>, std::uint64_t> opens_of_a_check(const FixtureRoot& root) {
  std::vector<std::string> log;
  opened = &log;
  const std::uint64_t headroom = vf::control_group_headroom(root.memory_sources());
  opened = nullptr;
  const std::string prefix = root.path.string() + "/";
  for (std::string& path : log)
    if (path.rfind(prefix, 0) == 0) path.erase(0, prefix.size());
  return {log, headroom};
}

bool has_doubled_slash(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (path.find("//") != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] std::FILE* fopen(const char* path, const char* mode) {
  using Open = std::FILE* (*)(const char*, const char*);
  static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
  if (opened != nullptr) opened->push_back(path);
  return next(path, mode);
}

int main() {
  // As a container shows it: version 1's memory group names a path of the
  // host, of which only the upper folder exists here; version 2's line
  // names the root, which has no limit file.
  const FixtureRoot root;
  root.write("cgroup", "5:cpu:/\n4:memory:/jobs/abc123\n0::/\n");
  root.write("root/memory/jobs/memory.limit_in_bytes", mib(512));
  root.write("root/memory/jobs/memory.usage_in_bytes", mib(100));
  root.write("root/memory/jobs/memory.stat", "total_inactive_file " + std::to_string(20 * kMiB));
  root.write("root/memory/memory.limit_in_bytes", "9223372036854771712\n");
  root.write("root/memory/memory.usage_in_bytes", mib(4000));
  root.write("root/memory.stat", "anon 0\n");

  const auto [first, first_headroom] = opens_of_a_check(root);
  check(first_headroom == 432 * kMiB, "first check: the tighter group's headroom");
  check(!has_doubled_slash(first), "first check: no doubled slash");

  const auto [second, second_headroom] = opens_of_a_check(root);
  check(second_headroom == first_headroom, "second check: the same figure");
  const std::vector<std::string> figures = {
      "root/memory/jobs/memory.limit_in_bytes", "root/memory/jobs/memory.usage_in_bytes",
      "root/memory/jobs/memory.stat",           "root/memory/memory.limit_in_bytes",
      "root/memory/memory.usage_in_bytes",      "root/memory/memory.stat"};
  check(second == figures, "second check: only the figures of the groups with a limit");

  // The figures are read again every time.
  root.write("root/memory/jobs/memory.usage_in_bytes", mib(300));
  check(opens_of_a_check(root).second == 232 * kMiB, "a changed usage is seen");

  // An unlimited group's usage and cache are not read.
  root.write("root/memory/jobs/memory.limit_in_bytes", "max\n");
  root.write("root/memory/memory.limit_in_bytes", "max\n");
  const auto [unlimited, unlimited_headroom] = opens_of_a_check(root);
  check(unlimited_headroom == vf::platform::kUnlimited, "no limit: unlimited");
  check(unlimited == std::vector<std::string>{"root/memory/jobs/memory.limit_in_bytes",
                                              "root/memory/memory.limit_in_bytes"},
        "no limit: only the limits are read");

  // A child reads the list again: its groups are its own.
  root.write("root/memory/jobs/memory.limit_in_bytes", mib(512));
  const pid_t pid = ::fork();
  if (pid == 0) {
    const auto [in_child, headroom] = opens_of_a_check(root);
    const bool reread = !in_child.empty() && in_child.front() == "cgroup";
    ::_exit(reread && headroom == 232 * kMiB ? 0 : 1);
  }
  int status = 0;
  check(pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0,
        "after fork the child reads its list of groups again");

  // Other sources: their list is read.
  const FixtureRoot other;
  other.write("cgroup", "0::/app\n");
  other.write("root/app/memory.max", mib(64));
  other.write("root/app/memory.current", mib(16));
  const auto [elsewhere, elsewhere_headroom] = opens_of_a_check(other);
  check(!elsewhere.empty() && elsewhere.front() == "cgroup", "other sources: the list is read");
  check(elsewhere_headroom == 48 * kMiB, "other sources: their figure");
  return checks::verdict();
}
