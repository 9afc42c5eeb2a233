#pragma once
// The one failure type of native code, and bounds-checked element access.
//
// Native operations never return error codes: an access outside a vector, a
// value that should be there and is not, or a worker that failed throws a
// NativeError, which unwinds the whole operation. The entry point's guard
// reports it on standard error and raises it in Python as NativeFailure.

#include <cstddef>
#include <source_location>
#include <stdexcept>
#include <string>

namespace vf {

class NativeError : public std::runtime_error {
 public:
  explicit NativeError(const std::string& message,
                       std::source_location where = std::source_location::current());

  /// Where the failure was detected.
  const std::source_location& where() const noexcept { return where_; }
  /// The name of the thread that detected it (a pool or worker thread, say).
  const std::string& thread_name() const noexcept { return thread_name_; }

 private:
  std::source_location where_;
  std::string thread_name_;
};

/// "index out of bounds: the len is <len> but the index is <index>"
[[noreturn]] void fail_index_out_of_bounds(std::size_t len, std::size_t index,
                                           std::source_location where);

/// A value that was expected to be present is absent.
[[noreturn]] void fail_absent_value(
    std::source_location where = std::source_location::current());

/// "attempt to add with overflow": an index computed as a sum past 2^64 - 1.
[[noreturn]] void fail_add_overflow(
    std::source_location where = std::source_location::current());

/// A result that was expected to be a success is an error; `description`
/// says what the error was.
[[noreturn]] void fail_result(const std::string& description,
                              std::source_location where = std::source_location::current());

/// The index-out-of-range failure unless index is below len.
inline void check_index(std::size_t len, std::size_t index,
                        std::source_location where = std::source_location::current()) {
  if (index >= len) fail_index_out_of_bounds(len, index, where);
}

/// v[i], or the index-out-of-range failure when i is not below v.size().
/// The failure names the caller's source position.
template <class Vector>
decltype(auto) at(Vector& v, std::size_t i,
                  std::source_location where = std::source_location::current()) {
  check_index(v.size(), i, where);
  return v[i];
}

}  // namespace vf
