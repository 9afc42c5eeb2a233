#include "core/memory_budget.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace vf {
namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::optional<std::uint64_t> injected_available;

/// Closes the file however the reader leaves.
struct File {
  explicit File(const std::string& path) : handle(std::fopen(path.c_str(), "re")) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (handle != nullptr) std::fclose(handle);
  }
  std::FILE* handle;
};

/// The first number in the file, if it starts with one ("max" does not).
std::optional<std::uint64_t> read_number(const std::string& path) {
  File file(path);
  std::uint64_t value;
  if (file.handle == nullptr || std::fscanf(file.handle, "%" SCNu64, &value) != 1)
    return std::nullopt;
  return value;
}

/// MemAvailable of /proc/meminfo, in bytes.
std::uint64_t system_available() {
  File file("/proc/meminfo");
  if (file.handle == nullptr) return kUnlimited;
  char line[256];
  std::uint64_t kib;
  while (std::fgets(line, sizeof line, file.handle) != nullptr)
    if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kib) == 1)
      return Bytes::of(kib, 1024).value();
  return kUnlimited;
}

/// The address-space limit less the address space already mapped.
std::uint64_t address_space_headroom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  const std::optional<std::uint64_t> pages = read_number("/proc/self/statm");
  if (!pages) return kUnlimited;
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t mapped = Bytes::of(*pages, page).value();
  return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

/// Limit less usage in one group's folder, when both can be read.
std::uint64_t group_headroom(const std::string& folder, const char* limit_file,
                             const char* usage_file) {
  const std::optional<std::uint64_t> limit = read_number(folder + "/" + limit_file);
  const std::optional<std::uint64_t> usage = read_number(folder + "/" + usage_file);
  if (!limit || !usage) return kUnlimited;
  return *limit > *usage ? *limit - *usage : 0;
}

/// The smallest headroom of the memory limits on the path from the
/// process's control group up to the root of the hierarchy: a group's limit
/// holds for everything below it.
std::uint64_t control_group_headroom() {
  File file("/proc/self/cgroup");
  if (file.handle == nullptr) return kUnlimited;
  std::uint64_t headroom = kUnlimited;
  char line[4096];
  while (std::fgets(line, sizeof line, file.handle) != nullptr) {
    // "<id>:<controllers>:<path>"; version 2 is "0::<path>".
    std::string entry(line, std::strcspn(line, "\n"));
    const std::size_t first = entry.find(':');
    const std::size_t second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = entry.substr(first + 1, second - first - 1);
    std::string path = entry.substr(second + 1);
    const bool v2 = controllers.empty();
    const bool v1 = ("," + controllers + ",").find(",memory,") != std::string::npos;
    if (!v1 && !v2) continue;
    const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    while (true) {
      headroom = std::min(headroom, v2 ? group_headroom(root + path, "memory.max", "memory.current")
                                       : group_headroom(root + path, "memory.limit_in_bytes",
                                                        "memory.usage_in_bytes"));
      if (path.empty() || path == "/") break;
      path.erase(path.find_last_of('/'));
    }
  }
  return headroom;
}

std::string describe(std::uint64_t bytes) {
  char text[64];
  const double gib = static_cast<double>(bytes) / (1u << 30);
  if (gib >= 1.0)
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.1f GiB)", bytes, gib);
  else
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.1f MiB)", bytes,
                  static_cast<double>(bytes) / (1u << 20));
  return text;
}

std::string shortfall_message(const char* operation, Bytes needed, std::uint64_t available) {
  const std::string need =
      needed.saturated() ? "more than " + std::to_string(Bytes::kSaturated) + " bytes"
                         : describe(needed.value());
  return std::string(operation) + ": the result needs " + need + ", but " + describe(available) +
         " are available";
}

}  // namespace

MemoryShortfall::MemoryShortfall(const char* operation, Bytes needed, std::uint64_t available)
    : message_(shortfall_message(operation, needed, available)) {}

std::uint64_t available_memory() {
  if (injected_available) return *injected_available;
  return std::min({system_available(), address_space_headroom(), control_group_headroom()});
}

void require_memory(const char* operation, Bytes needed) {
  if (needed.value() < kUnmeasuredBytes && !injected_available) return;
  const std::uint64_t available = available_memory();
  if (needed.value() > available) throw MemoryShortfall(operation, needed, available);
}

void set_available_memory_for_testing(std::optional<std::uint64_t> bytes) {
  injected_available = bytes;
}

}  // namespace vf
