#pragma once
#include <string>

namespace vf {

/// Names the calling thread, as failure reports show it (at most 15
/// characters are kept).
void name_this_thread(const char* name) noexcept;

/// "main" for the process's first thread, else the thread's name.
std::string current_thread_name();

}  // namespace vf
