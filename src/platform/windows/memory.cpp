// Windows: the system's memory status and the limits of the job object the
// process runs in.
#include <windows.h>
#include <psapi.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>

#include "platform/memory.hpp"

namespace vf::platform {
namespace {

std::uint64_t less(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

/// The headroom under the job object's memory limits, if the process is in
/// a job that sets any. The job's own commit is not reported before
/// Windows 8's accounting; the process's is a lower bound of it.
std::uint64_t job_headroom() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                 nullptr))
    return kUnlimited;
  const DWORD flags = job.BasicLimitInformation.LimitFlags;
  if ((flags & (JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_JOB_MEMORY)) == 0)
    return kUnlimited;
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(),
                            reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
    return kUnlimited;
  const std::uint64_t used = counters.PrivateUsage;
  std::uint64_t headroom = kUnlimited;
  if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) headroom = less(job.ProcessMemoryLimit, used);
  if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) headroom = std::min(headroom, less(job.JobMemoryLimit, used));
  return headroom;
}

}  // namespace

std::uint64_t control_group_headroom(const MemorySources&) { return kUnlimited; }

std::uint64_t memory_headroom(const MemorySources&) {
  std::uint64_t headroom = kUnlimited;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // Available physical memory, what the commit limit still allows (Windows
  // does not overcommit) and the address space left.
  if (GlobalMemoryStatusEx(&status))
    headroom = std::min({status.ullAvailPhys, status.ullAvailPageFile, status.ullAvailVirtual});
  return std::min(headroom, job_headroom());
}

void advise_huge_pages(void*, std::size_t) noexcept {}

std::size_t block_usable_size(void* block) noexcept { return _msize(block); }

}  // namespace vf::platform
