#pragma once
// Linux control groups: which groups hold this process, for one controller.

#include <cstdio>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

namespace vf::platform {

/// Closes the file however the reader leaves.
struct ReadFile {
  explicit ReadFile(const std::string& path) : handle(std::fopen(path.c_str(), "re")) {}
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile() {
    if (handle != nullptr) std::fclose(handle);
  }
  std::FILE* handle;
};

/// The first number in the file, if it starts with one ("max" does not).
std::optional<std::uint64_t> read_number(const std::string& path);

/// A group folder and the interface version it belongs to.
struct GroupFolder {
  std::string folder;
  bool version2;
};

/// What a controller calls itself in version 1 and its folder there, and
/// the file that shows a group may set its limit, in each version.
struct Controller {
  const char* name;     // "memory", "cpu"
  const char* v1_file;  // "/memory.limit_in_bytes"
  const char* v2_file;  // "/memory.max"
};

/// Every group holding the process, from its own up to the root, as listed
/// in `self_cgroup` ("<id>:<controllers>:<path>" lines), that has the
/// controller's limit file under `cgroup_root` (version 1 groups under
/// <root>/<name>). Groups without one (the root of version 2, paths of
/// another namespace) are left out.
std::vector<GroupFolder> groups_holding_process(const std::string& self_cgroup,
                                                const std::string& cgroup_root,
                                                const Controller& controller);

}  // namespace vf::platform
