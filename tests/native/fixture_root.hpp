#pragma once
// A fresh folder of fixture files standing in for the system's (/proc and
// the control groups), removed when done: nothing here touches the
// machine's real files.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/memory.hpp"
#include "platform/threads.hpp"

namespace checks {

struct FixtureRoot {
  FixtureRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vf-fixture-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  FixtureRoot(const FixtureRoot&) = delete;
  FixtureRoot& operator=(const FixtureRoot&) = delete;
  ~FixtureRoot() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }

  /// Writes `text` to the file `name` under the root, making its folders.
  void write(const std::string& name, const std::string& text) const {
    const std::filesystem::path where = path / name;
    std::filesystem::create_directories(where.parent_path());
    std::ofstream(where) << text;
  }

  /// "meminfo", "statm" and "cgroup" (the process's list of groups) at the
  /// top, the groups under "root".
  vf::platform::MemorySources memory_sources() const {
    return {.meminfo = (path / "meminfo").string(),
            .statm = (path / "statm").string(),
            .self_cgroup = (path / "cgroup").string(),
            .cgroup_root = (path / "root").string()};
  }

  vf::platform::ProcessorSources processor_sources() const {
    return {.self_cgroup = (path / "cgroup").string(),
            .cgroup_root = (path / "root").string()};
  }

  std::filesystem::path path;
};

}  // namespace checks
