// Linux: MemAvailable, the address-space limit, control groups (versions 1
// and 2), transparent huge pages, malloc_usable_size.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory.hpp"

#include "platform/linux/control_groups.hpp"

namespace vf::platform {
namespace {

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? kUnlimited : product;
}

/// MemAvailable of the meminfo file, in bytes.
std::uint64_t system_available(const std::string& meminfo) {
  ReadFile file(meminfo);
  if (file.handle == nullptr) return kUnlimited;
  char line[256];
  std::uint64_t kib;
  while (std::fgets(line, sizeof line, file.handle) != nullptr)
    if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kib) == 1) return times(kib, 1024);
  return kUnlimited;
}

/// The address-space limit less the address space already mapped.
std::uint64_t headroom_under_limit(const std::string& statm) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  const std::optional<std::uint64_t> pages = read_number(statm);
  if (!pages) return kUnlimited;
  const std::uint64_t mapped = times(*pages, static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
  return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

/// The value of `key` in a "<key> <value>" file (memory.stat), if there.
std::optional<std::uint64_t> read_stat(const std::string& path, const char* key) {
  ReadFile file(path);
  if (file.handle == nullptr) return std::nullopt;
  char name[128];
  std::uint64_t value;
  while (std::fscanf(file.handle, "%127s %" SCNu64, name, &value) == 2)
    if (std::strcmp(name, key) == 0) return value;
  return std::nullopt;
}

/// What one version of the control-group interface calls its files.
struct GroupFiles {
  const char* limit;
  const char* usage;
  const char* reclaimable;  // the inactive file cache, in memory.stat
};
constexpr GroupFiles kVersion2{"/memory.max", "/memory.current", "inactive_file"};
constexpr GroupFiles kVersion1{"/memory.limit_in_bytes", "/memory.usage_in_bytes",
                               "total_inactive_file"};
constexpr Controller kMemory{"memory", kVersion1.limit, kVersion2.limit};

/// A group with a limit file: the folder and its interface version.
struct Group {
  std::string folder;
  const GroupFiles* files;
};

/// The groups of one process, read from one list: which groups hold the
/// process does not change while it runs, only their figures do.
struct GroupList {
  pid_t pid;
  std::string self_cgroup;
  std::string cgroup_root;
  std::vector<Group> groups;
  const GroupList* replaced = nullptr;  // kept: see groups_of
};

/// Every group holding the process, from its own up to the root, that has
/// a memory limit file: a group's limit holds for everything below it.
GroupList read_groups(const MemorySources& sources) {
  GroupList list{::getpid(), sources.self_cgroup, sources.cgroup_root, {}, nullptr};
  for (GroupFolder& group :
       groups_holding_process(sources.self_cgroup, sources.cgroup_root, kMemory))
    list.groups.push_back({std::move(group.folder), group.version2 ? &kVersion2 : &kVersion1});
  return list;
}

// The list last read, for the process and the sources it was read for. A
// list replaced (after fork, or when a test points elsewhere) is never
// freed, as another thread may still be reading it: the new list holds on
// to it (a few strings), so that it stays reachable.
std::atomic<const GroupList*> groups_read{nullptr};

const GroupList& groups_of(const MemorySources& sources) {
  const GroupList* list = groups_read.load(std::memory_order_acquire);
  if (list != nullptr && list->pid == ::getpid() && list->self_cgroup == sources.self_cgroup &&
      list->cgroup_root == sources.cgroup_root)
    return *list;
  auto* fresh = new GroupList(read_groups(sources));
  fresh->replaced = list;
  groups_read.store(fresh, std::memory_order_release);
  return *fresh;
}

/// Limit less usage in one group, when both can be read. Usage counts the
/// page cache too; its inactive part is dropped before the kernel fails an
/// allocation, so it is taken off, as container runtimes do.
std::uint64_t group_headroom(const Group& group) {
  const std::optional<std::uint64_t> limit = read_number(group.folder + group.files->limit);
  if (!limit) return kUnlimited;  // "max": no need to read the usage
  const std::optional<std::uint64_t> usage = read_number(group.folder + group.files->usage);
  if (!usage) return kUnlimited;
  const std::uint64_t cache =
      read_stat(group.folder + "/memory.stat", group.files->reclaimable).value_or(0);
  const std::uint64_t used = *usage > cache ? *usage - cache : 0;
  return *limit > used ? *limit - used : 0;
}

// Below this a buffer holds no whole huge page worth asking for.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::uint64_t control_group_headroom(const MemorySources& sources) {
  std::uint64_t headroom = kUnlimited;
  for (const Group& group : groups_of(sources).groups)
    headroom = std::min(headroom, group_headroom(group));
  return headroom;
}

std::uint64_t address_space_headroom(const MemorySources& sources) {
  return headroom_under_limit(sources.statm);
}

std::uint64_t memory_headroom(const MemorySources& sources) {
  return std::min({system_available(sources.meminfo), headroom_under_limit(sources.statm),
                   control_group_headroom(sources)});
}

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  if (bytes < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

std::size_t block_usable_size(void* block) noexcept { return malloc_usable_size(block); }

}  // namespace vf::platform
