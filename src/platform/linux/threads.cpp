// Linux: the processors of the affinity mask and of the control groups'
// processor quota, and thread names.
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <optional>

#include "platform/linux/control_groups.hpp"
#include "platform/threads.hpp"

namespace vf::platform {
namespace {

constexpr Controller kProcessor{"cpu", "/cpu.cfs_quota_us", "/cpu.max"};

unsigned affinity_processors() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

/// Quota over period, rounded up; none for "max", -1 or an unreadable file.
std::optional<std::uint64_t> processors_of_quota(std::uint64_t quota, std::uint64_t period) {
  if (period == 0) return std::nullopt;
  return std::max<std::uint64_t>(1, quota / period + (quota % period != 0));
}

/// Version 2: cpu.max holds "<quota> <period>" or "max <period>".
std::optional<std::uint64_t> quota_processors_v2(const std::string& folder) {
  ReadFile file(folder + kProcessor.v2_file);
  std::uint64_t quota, period;
  if (file.handle == nullptr ||
      std::fscanf(file.handle, "%" SCNu64 " %" SCNu64, &quota, &period) != 2)
    return std::nullopt;
  return processors_of_quota(quota, period);
}

/// Version 1: cpu.cfs_quota_us (-1 when unlimited) and cpu.cfs_period_us.
std::optional<std::uint64_t> quota_processors_v1(const std::string& folder) {
  ReadFile file(folder + kProcessor.v1_file);
  long long quota;
  if (file.handle == nullptr || std::fscanf(file.handle, "%lld", &quota) != 1 || quota <= 0)
    return std::nullopt;
  const std::optional<std::uint64_t> period = read_number(folder + "/cpu.cfs_period_us");
  if (!period) return std::nullopt;
  return processors_of_quota(static_cast<std::uint64_t>(quota), *period);
}

}  // namespace

unsigned usable_processors(const ProcessorSources& sources) noexcept {
  unsigned processors = affinity_processors();
  try {
    for (const GroupFolder& group :
         groups_holding_process(sources.self_cgroup, sources.cgroup_root, kProcessor)) {
      const std::optional<std::uint64_t> quota =
          group.version2 ? quota_processors_v2(group.folder) : quota_processors_v1(group.folder);
      if (quota && *quota < processors) processors = static_cast<unsigned>(*quota);
    }
  } catch (...) {  // no memory to read the groups: the affinity mask alone
  }
  return processors;
}

void name_this_thread(const char* name) noexcept { pthread_setname_np(pthread_self(), name); }

std::string current_thread_name() {
  if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

}  // namespace vf::platform
