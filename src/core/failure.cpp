#include "core/failure.hpp"

#include "platform/threads.hpp"

namespace vf {

NativeError::NativeError(const std::string& message, std::source_location where)
    : std::runtime_error(message), where_(where), thread_name_(platform::current_thread_name()) {}

void fail_index_out_of_bounds(std::size_t len, std::size_t index, std::source_location where) {
  throw NativeError("index out of bounds: the len is " + std::to_string(len) +
                        " but the index is " + std::to_string(index),
                    where);
}

void fail_absent_value(std::source_location where) {
  throw NativeError("expected a value to be present, but it is absent", where);
}

void fail_add_overflow(std::source_location where) {
  throw NativeError("attempt to add with overflow", where);
}

void fail_result(const std::string& description, std::source_location where) {
  throw NativeError("expected a successful result, but got an error: " + description, where);
}

}  // namespace vf
