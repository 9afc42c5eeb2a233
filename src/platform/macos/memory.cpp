// macOS (written to Apple's documented calls, untested): free and inactive
// pages, bounded by the machine's memory.
#include <mach/mach.h>
#include <malloc/malloc.h>
#include <sys/sysctl.h>

#include <algorithm>
#include <cstdint>

#include "platform/memory.hpp"

namespace vf::platform {

std::uint64_t control_group_headroom(const MemorySources&) { return kUnlimited; }

std::uint64_t memory_headroom(const MemorySources&) {
  std::uint64_t installed = kUnlimited;
  std::size_t size = sizeof installed;
  if (sysctlbyname("hw.memsize", &installed, &size, nullptr, 0) != 0) installed = kUnlimited;
  vm_statistics64_data_t vm{};
  mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
  vm_size_t page = 0;
  const mach_port_t host = mach_host_self();
  if (host_page_size(host, &page) != KERN_SUCCESS ||
      host_statistics64(host, HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&vm), &count) !=
          KERN_SUCCESS)
    return installed;
  const std::uint64_t pages = std::uint64_t{vm.free_count} + vm.inactive_count;
  return std::min(installed, pages * page);
}

void advise_huge_pages(void*, std::size_t) noexcept {}

std::size_t block_usable_size(void* block) noexcept { return malloc_size(block); }

}  // namespace vf::platform
