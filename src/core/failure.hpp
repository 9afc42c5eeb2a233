#pragma once
// The one failure type of native code, and bounds-checked element access.
//
// Native operations never return error codes: an access outside a vector, a
// value that should be there and is not, or a worker that failed throws a
// NativeError, which unwinds the whole operation. The entry point's guard
// reports it on standard error and raises it in Python as NativeFailure.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/source_location.hpp"

namespace vf {

class NativeError : public std::runtime_error {
 public:
  explicit NativeError(const std::string& message,
                       SourceLocation where = SourceLocation::current());

  /// Where the failure was detected.
  const SourceLocation& where() const noexcept { return where_; }
  /// The name of the thread that detected it (a pool or worker thread, say).
  const std::string& thread_name() const noexcept { return thread_name_; }

 private:
  SourceLocation where_;
  std::string thread_name_;
};

/// "index out of bounds: the len is <len> but the index is <index>"
[[noreturn]] void fail_index_out_of_bounds(std::size_t len, std::size_t index,
                                           SourceLocation where);

/// A value that was expected to be present is absent.
[[noreturn]] void fail_absent_value(
    SourceLocation where = SourceLocation::current());

/// "attempt to add with overflow": an index computed as a sum past 2^64 - 1.
[[noreturn]] void fail_add_overflow(
    SourceLocation where = SourceLocation::current());

/// A result that was expected to be a success is an error; `description`
/// says what the error was.
[[noreturn]] void fail_result(const std::string& description,
                              SourceLocation where = SourceLocation::current());

/// The index-out-of-range failure unless index is below len.
inline void check_index(std::size_t len, std::size_t index,
                        SourceLocation where = SourceLocation::current()) {
  if (index >= len) fail_index_out_of_bounds(len, index, where);
}

/// v[i], or the index-out-of-range failure when i is not below v.size().
/// The failure names the caller's source position.
template <class Vector>
decltype(auto) at(Vector& v, std::size_t i,
                  SourceLocation where = SourceLocation::current()) {
  check_index(v.size(), i, where);
  return v[i];
}

}  // namespace vf
