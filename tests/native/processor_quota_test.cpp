// The processors the pool may use, read from fixture files instead of the
// system's: the affinity mask, lowered to the processor time the control
// groups allow (versions 1 and 2, the tightest group on the path, rounded
// up, at least one). Nothing here touches the machine's real groups.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "fixture_root.hpp"
#include "platform/threads.hpp"

using checks::check;
using checks::FixtureRoot;

namespace {

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // "cgroup": the list of groups
  unsigned quota;  // processors the groups allow; 0 when they set no limit
};

const std::vector<Case> kCases = {
    {"v2: a part processor counts as one more",
     {{"cgroup", "0::/app\n"}, {"root/app/cpu.max", "150000 100000\n"}},
     2},
    {"v2: a tighter group above counts",
     {{"cgroup", "0::/app/worker\n"},
      {"root/app/worker/cpu.max", "max 100000\n"},
      {"root/app/cpu.max", "100000 100000\n"}},
     1},
    {"v2: less than one processor's time is still one",
     {{"cgroup", "0::/app\n"}, {"root/app/cpu.max", "20000 100000\n"}},
     1},
    {"v1: cpu shares its line with cpuacct",
     {{"cgroup", "4:cpu,cpuacct:/docker/abc\n3:memory:/docker/abc\n"},
      {"root/cpu/docker/abc/cpu.cfs_quota_us", "50000\n"},
      {"root/cpu/docker/abc/cpu.cfs_period_us", "100000\n"}},
     1},
    {"v1: a quota of -1 sets no limit",
     {{"cgroup", "4:cpu:/grp\n"},
      {"root/cpu/grp/cpu.cfs_quota_us", "-1\n"},
      {"root/cpu/grp/cpu.cfs_period_us", "100000\n"}},
     0},
    {"v1: a group of another controller is not read",
     {{"cgroup", "3:memory:/grp\n"},
      {"root/cpu/grp/cpu.cfs_quota_us", "50000\n"},
      {"root/cpu/grp/cpu.cfs_period_us", "100000\n"}},
     0},
    {"no list of groups: the affinity mask alone", {}, 0},
};

}  // namespace

int main() {
  const FixtureRoot empty;
  const unsigned affinity = vf::platform::usable_processors(empty.processor_sources());
  check(affinity >= 1, "at least one processor");
  for (const Case& c : kCases) {
    const FixtureRoot root;
    check(!root.path.empty(), "a fixture folder can be made");
    for (const auto& [name, text] : c.files) root.write(name, text);
    const unsigned expected = c.quota == 0 ? affinity : std::min(affinity, c.quota);
    const unsigned got = vf::platform::usable_processors(root.processor_sources());
    check(got == expected, std::string(c.name) + ": " + std::to_string(got) + " processors, expected " +
                               std::to_string(expected));
  }
  return checks::verdict();
}
