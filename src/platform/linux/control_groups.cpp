// Linux: the control groups that hold this process.
#include "platform/linux/control_groups.hpp"

#include <unistd.h>

#include <cinttypes>
#include <cstring>

namespace vf::platform {
namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

std::optional<std::uint64_t> read_number(const std::string& path) {
  ReadFile file(path);
  std::uint64_t value;
  if (file.handle == nullptr || std::fscanf(file.handle, "%" SCNu64, &value) != 1)
    return std::nullopt;
  return value;
}

std::vector<GroupFolder> groups_holding_process(const std::string& self_cgroup,
                                                const std::string& cgroup_root,
                                                const Controller& controller) {
  std::vector<GroupFolder> groups;
  ReadFile file(self_cgroup);
  if (file.handle == nullptr) return groups;
  const std::string wanted = std::string(",") + controller.name + ",";
  char line[4096];
  while (std::fgets(line, sizeof line, file.handle) != nullptr) {
    // "<id>:<controllers>:<path>"; version 2 is "0::<path>".
    std::string entry(line, std::strcspn(line, "\n"));
    const std::size_t first = entry.find(':');
    const std::size_t second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = entry.substr(first + 1, second - first - 1);
    const bool v2 = controllers.empty();
    if (!v2 && ("," + controllers + ",").find(wanted) == std::string::npos) continue;
    const char* limit_file = v2 ? controller.v2_file : controller.v1_file;
    const std::string root = v2 ? cgroup_root : cgroup_root + "/" + controller.name;
    // The path starts with '/'; the root group is "/" (kept as "").
    std::string path = entry.substr(second + 1);
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (true) {
      const std::string folder = root + path;
      if (exists(folder + limit_file)) groups.push_back({folder, v2});
      if (path.empty()) break;
      path.erase(path.find_last_of('/'));
    }
  }
  return groups;
}

}  // namespace vf::platform
