#pragma once
// Results are sized before they are built. With overcommit, the usual Linux
// setting, only a single allocation larger than memory fails; a result built
// from many rows grows until the kernel kills the process. So an operation
// whose result size is known in advance asks here first, and fails with
// MemoryShortfall (a std::bad_alloc, raised in Python as MemoryError) before
// it has touched the memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/memory.hpp"

namespace vf {

/// A byte count that saturates instead of wrapping around: a size past 2^64
/// stays "too large" through every sum and product.
class Bytes {
 public:
  static constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

  constexpr Bytes() = default;
  constexpr explicit Bytes(std::uint64_t n) : n_(n) {}

  /// count elements of `each` bytes.
  static constexpr Bytes of(std::uint64_t count, std::uint64_t each) {
    std::uint64_t product;
    return Bytes(__builtin_mul_overflow(count, each, &product) ? kSaturated : product);
  }

  constexpr Bytes operator+(Bytes other) const {
    std::uint64_t sum;
    return Bytes(__builtin_add_overflow(n_, other.n_, &sum) ? kSaturated : sum);
  }
  constexpr Bytes operator*(std::uint64_t factor) const { return of(n_, factor); }
  constexpr Bytes& operator+=(Bytes other) { return *this = *this + other; }

  constexpr std::uint64_t value() const { return n_; }
  constexpr bool saturated() const { return n_ == kSaturated; }

 private:
  std::uint64_t n_ = 0;
};

/// What malloc adds to each block it hands out (its size word, rounded up to
/// its 16-byte alignment): counted for results made of many small rows.
inline constexpr std::uint64_t kBlockOverhead = 16;

/// The heap cost of a std::vector<T> of n elements: its buffer (its own
/// 24-byte header is counted by whatever holds it).
template <class T>
constexpr Bytes vector_bytes(std::uint64_t n) {
  return Bytes::of(n, sizeof(T));
}

/// n(n+1)/2, the entries of a triangle of n rows (n, n-1, ..., 1), without
/// overflowing before the division.
constexpr Bytes triangle(std::uint64_t n) {
  return n % 2 == 0 ? Bytes::of(n / 2, n + 1) : Bytes::of(n, (n + 1) / 2);
}

/// A result that would not fit. Derives from std::bad_alloc so that every
/// handler of an allocation failure takes it; its message names the
/// operation and both sizes.
class MemoryShortfall : public std::bad_alloc {
 public:
  MemoryShortfall(const char* operation, Bytes needed, std::uint64_t available);
  const char* what() const noexcept override { return message_.what(); }

 private:
  std::runtime_error message_;  // copying it cannot throw
};

/// Where the memory figures are read (on Linux): the system's files unless a
/// test points them at fixtures.
using MemorySources = platform::MemorySources;

/// Bytes this process can still get (platform::memory_headroom of the
/// sources set): the smallest of the memory the system reports available,
/// the headroom under the address-space limit, and the headroom under the
/// memory limits of the process's control groups or job object. Figures that
/// cannot be read do not limit; with none readable the figure is the largest
/// count, which a saturated need still exceeds.
std::uint64_t available_memory();

using platform::control_group_headroom;

/// Needs below this are not measured: reading the system's figures costs
/// tens of microseconds, more than building such a result.
inline constexpr std::uint64_t kUnmeasuredBytes = std::uint64_t{16} << 20;

/// Fails with MemoryShortfall when `needed` is more than available_memory(),
/// and always when `needed` saturated.
void require_memory(const char* operation, Bytes needed);

namespace detail {
// What the native tests' hooks set: a figure reported instead of measured,
// and where the figures are read.
extern std::optional<std::uint64_t> injected_available;
extern MemorySources sources_read;
}  // namespace detail

#if defined(VELTRANEFUNC_TEST_HOOKS)
// Defined in tests/native/hooks/, built into the native tests only.

/// For native tests: makes available_memory() report `bytes`, or measure
/// again when given nothing. Not thread-safe; tests set it before calling.
void set_available_memory_for_testing(std::optional<std::uint64_t> bytes);

/// For native tests: makes available_memory() read its figures from
/// `sources`. Not thread-safe, as above.
void set_memory_sources_for_testing(const MemorySources& sources);
#endif

}  // namespace vf
