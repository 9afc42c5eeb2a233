#include "core/failure.hpp"

#include "platform/threads.hpp"

namespace vf {

NativeError::NativeError(const std::string& message, SourceLocation where)
    : std::runtime_error(message), where_(where), thread_name_(platform::current_thread_name()) {}

void fail_index_out_of_bounds(std::size_t len, std::size_t index, SourceLocation where) {
  throw NativeError("index out of bounds: the len is " + std::to_string(len) +
                        " but the index is " + std::to_string(index),
                    where);
}

void fail_absent_value(SourceLocation where) {
  throw NativeError("expected a value to be present, but it is absent", where);
}

void fail_add_overflow(SourceLocation where) {
  throw NativeError("attempt to add with overflow", where);
}

void fail_result(const std::string& description, SourceLocation where) {
  throw NativeError("expected a successful result, but got an error: " + description, where);
}

}  // namespace vf
