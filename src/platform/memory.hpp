#pragma once
// How much memory this process may still take, as the system tells it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace vf::platform {

/// No limit could be read.
inline constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

/// Where the figures are read on Linux: the system's files unless a test
/// points them at fixtures (unused elsewhere).
struct MemorySources {
  std::string meminfo = "/proc/meminfo";
  std::string statm = "/proc/self/statm";
  std::string self_cgroup = "/proc/self/cgroup";
  std::string cgroup_root = "/sys/fs/cgroup";  // version 1 groups under <root>/memory
};

/// Bytes this process can still get: the smallest of the memory the system
/// reports available, the headroom under the address-space limit, and the
/// headroom under the memory limits the process is placed under (control
/// groups on Linux, job objects on Windows). Figures that cannot be read do
/// not limit; with none readable the answer is kUnlimited.
std::uint64_t memory_headroom(const MemorySources& sources);

#if defined(__linux__)
/// Linux: the headroom under the address-space limit alone (kUnlimited
/// without one), what mapping memory without touching it uses up.
std::uint64_t address_space_headroom(const MemorySources& sources = {});
#endif

/// Linux: the smallest headroom under the memory limits of the groups
/// listed in `sources.self_cgroup` and of every group above them: limit less
/// usage, where usage leaves out the inactive file cache the kernel reclaims
/// first (memory.stat's inactive_file in version 2, total_inactive_file in
/// version 1). kUnlimited when no limit can be read. The list of groups is
/// read once per process (and sources) and kept; each call reads only the
/// limit, usage and cache figures, which can change.
std::uint64_t control_group_headroom(const MemorySources& sources);

/// Asks the system to back the whole pages inside [data, data + bytes) with
/// huge pages. Only a hint: nothing happens where it is not supported, and
/// memory already touched keeps its pages.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

/// The bytes the allocator really set aside for a block from malloc (at
/// least the size asked for).
std::size_t block_usable_size(void* block) noexcept;

}  // namespace vf::platform
