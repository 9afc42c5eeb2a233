#include "core/failure.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vf {
namespace {

std::string current_thread_name() {
  if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0')
    return name;
  return "<unnamed>";
}

}  // namespace

NativeError::NativeError(const std::string& message, std::source_location where)
    : std::runtime_error(message), where_(where), thread_name_(current_thread_name()) {}

void fail_index_out_of_bounds(std::size_t len, std::size_t index, std::source_location where) {
  throw NativeError("index out of bounds: the len is " + std::to_string(len) +
                        " but the index is " + std::to_string(index),
                    where);
}

void fail_absent_value(std::source_location where) {
  throw NativeError("expected a value to be present, but it is absent", where);
}

void fail_result(const std::string& description, std::source_location where) {
  throw NativeError("expected a successful result, but got an error: " + description, where);
}

}  // namespace vf
