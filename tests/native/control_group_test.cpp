// The memory figures read from fixture files instead of the system's:
// control groups of both interface versions (limit less usage less the
// reclaimable cache, the tightest group on the path), and a need too large
// to count when no figure can be read at all. Nothing here touches the
// machine's real control groups.

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "fixture_root.hpp"
#include "core/memory_budget.hpp"

using checks::check;
using checks::FixtureRoot;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

/// A file under the fixture root with the given text.
using FixtureFile = std::pair<std::string, std::string>;

struct Case {
  const char* name;
  std::vector<FixtureFile> files;  // "cgroup" is the process's list of groups
  std::uint64_t headroom;
};

std::string mib(std::uint64_t n) { return std::to_string(n * kMiB) + "\n"; }

const std::vector<Case> kCases = {
    {"v2: the inactive cache is not counted as used",
     {{"cgroup", "0::/app/worker\n"},
      {"root/app/worker/memory.max", mib(1024)},
      {"root/app/worker/memory.current", mib(900)},
      {"root/app/worker/memory.stat",
       "anon " + std::to_string(150 * kMiB) + "\nfile " + std::to_string(750 * kMiB) +
           "\nactive_file " + std::to_string(50 * kMiB) + "\ninactive_file " +
           std::to_string(700 * kMiB) + "\n"},
      {"root/app/memory.max", "max\n"},
      {"root/app/memory.current", mib(900)}},
     (1024 - 200) * kMiB},
    {"v2: a tighter group above counts, with its own cache",
     {{"cgroup", "0::/app/worker\n"},
      {"root/app/worker/memory.max", mib(1024)},
      {"root/app/worker/memory.current", mib(300)},
      {"root/app/memory.max", mib(512)},
      {"root/app/memory.current", mib(450)},
      {"root/app/memory.stat", "inactive_file " + std::to_string(100 * kMiB) + "\n"}},
     (512 - 350) * kMiB},
    {"v2: without memory.stat usage counts whole",
     {{"cgroup", "0::/app\n"}, {"root/app/memory.max", mib(1024)},
      {"root/app/memory.current", mib(900)}},
     124 * kMiB},
    {"v2: cache above usage (read at different moments) leaves the whole limit",
     {{"cgroup", "0::/app\n"},
      {"root/app/memory.max", mib(1024)},
      {"root/app/memory.current", mib(10)},
      {"root/app/memory.stat", "inactive_file " + std::to_string(20 * kMiB) + "\n"}},
     1024 * kMiB},
    {"v2: usage past the limit leaves nothing",
     {{"cgroup", "0::/app\n"}, {"root/app/memory.max", mib(100)},
      {"root/app/memory.current", mib(101)}},
     0},
    {"v1: total_inactive_file is taken off, not the group's own inactive_file",
     {{"cgroup", "5:cpu:/other\n4:memory:/docker/abc\n0::/\n"},
      {"root/memory/docker/abc/memory.limit_in_bytes", mib(1024)},
      {"root/memory/docker/abc/memory.usage_in_bytes", mib(825)},
      {"root/memory/docker/abc/memory.stat",
       "cache " + std::to_string(760 * kMiB) + "\ninactive_file " + std::to_string(10 * kMiB) +
           "\ntotal_cache " + std::to_string(760 * kMiB) + "\ntotal_inactive_file " +
           std::to_string(700 * kMiB) + "\n"},
      {"root/memory/memory.limit_in_bytes", "9223372036854771712\n"},
      {"root/memory/memory.usage_in_bytes", mib(4000)}},
     (1024 - 125) * kMiB},
    {"v1: memory shares its line with other controllers",
     {{"cgroup", "3:cpuacct,memory:/grp\n"},
      {"root/memory/grp/memory.limit_in_bytes", mib(256)},
      {"root/memory/grp/memory.usage_in_bytes", mib(200)},
      {"root/memory/grp/memory.stat", "total_inactive_file " + std::to_string(50 * kMiB) + "\n"}},
     106 * kMiB},
    {"v1: a group of another controller is not read",
     {{"cgroup", "3:cpu:/grp\n"},
      {"root/memory/grp/memory.limit_in_bytes", mib(256)},
      {"root/memory/grp/memory.usage_in_bytes", mib(200)}},
     kMax},
    {"no list of groups: no limit", {}, kMax},
};

bool refused(vf::Bytes needed) {
  try {
    vf::require_memory("op", needed);
  } catch (const vf::MemoryShortfall&) {
    return true;
  }
  return false;
}

}  // namespace

int main() {
  for (const Case& c : kCases) {
    const FixtureRoot root;
    check(!root.path.empty(), "a fixture folder can be made");
    for (const auto& [name, text] : c.files) root.write(name, text);
    const std::uint64_t headroom = vf::control_group_headroom(root.memory_sources());
    check(headroom == c.headroom, std::string(c.name) + ": headroom " + std::to_string(headroom) +
                                      ", expected " + std::to_string(c.headroom));
  }

  // The figures of a whole reading come from the sources it is given: the
  // smallest of the system's and the group's.
  {
    const FixtureRoot root;
    for (const auto& [name, text] : kCases[0].files) root.write(name, text);
    root.write("meminfo", "MemTotal: 8000000 kB\nMemAvailable: 4000000 kB\n");
    vf::set_memory_sources_for_testing(root.memory_sources());
    check(vf::available_memory() == kCases[0].headroom, "the group's headroom is the smallest");
    root.write("meminfo", "MemTotal: 8000000 kB\nMemAvailable: 1000 kB\n");
    check(vf::available_memory() == 1000 * 1024, "MemAvailable is the smallest");
  }

  // No figure readable: anything that can be counted passes, and a need too
  // large to count is still refused.
  {
    const FixtureRoot root;  // empty: none of the files exists
    vf::set_memory_sources_for_testing(root.memory_sources());
    check(vf::available_memory() == kMax, "no figure readable: nothing limits");
    check(refused(vf::Bytes(vf::Bytes::kSaturated)), "a saturated need is refused");
    check(refused(vf::Bytes::of(kMax, 3)), "a product past 2^64 is refused");
    check(refused(vf::Bytes(kMax - 1) + vf::Bytes(5)), "a sum past 2^64 is refused");
    check(!refused(vf::Bytes(kMax - 1)), "the largest countable need passes");
  }
  vf::set_memory_sources_for_testing({});
  return checks::verdict();
}
