#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/lin.hpp"
#include "core/quad.hpp"
#include "products/square.hpp"

namespace vf {

/// What one row of pow_lin_parallel's two row tables takes besides its
/// items, which lie in the result: its lock, in a cache line of its own.
inline constexpr std::uint64_t kCacheLine = 64;
inline constexpr std::uint64_t kLockedRowBytes =
    (sizeof(std::mutex) + kCacheLine - 1) / kCacheLine * kCacheLine;

/// pow_lin_parallel of n terms with `coefs` coefficients: the result, whose
/// tables the workers fill in place, the workers' shared copy of the
/// coefficients and the rows' locks. Exact.
constexpr Need square_parallel_need(std::uint64_t n, std::uint64_t coefs) {
  return {square_need(n).bytes + vector_bytes<float>(coefs) + Bytes::of(n, 2 * kLockedRowBytes),
          Tightness::exact};
}

/// The square of `lin`, identical to pow_lin bit for bit, with the rows
/// filled by worker threads started for the call. Row pair k joins the long
/// row k with the short row n-1-k (n+1 entries per pair, so dealing pairs
/// round robin balances the workers); an odd n leaves the middle row to the
/// calling thread. A worker's failure fails the call with the failed-result
/// failure; the workers not yet joined then finish on their own. Sized
/// first, with the shared copies and both row tables: fails with
/// MemoryShortfall before anything is allocated when that does not fit.
Quad pow_lin_parallel(const Lin& lin);

/// The same with the processor count given instead of asked of the system,
/// so that native tests can run any number of workers.
Quad pow_lin_parallel(const Lin& lin, long processors);

/// Worker count for n terms on a machine reporting `processors` configured
/// processors (< 1 counts as 1): one per eight processors, at least one,
/// never more than the n/2 row pairs, so 0 exactly when n <= 1.
constexpr std::size_t square_worker_count(std::size_t n, long processors) {
  const std::size_t p = processors < 1 ? 1 : static_cast<std::size_t>(processors);
  return std::min(n / 2, std::max<std::size_t>(1, p / 8));
}

/// How many row pairs worker t of `workers` fills: pairs t, t + workers, ...
/// below n/2.
constexpr std::size_t square_pairs_of_worker(std::size_t n, std::size_t workers, std::size_t t) {
  const std::size_t pairs = n / 2;
  return t < pairs ? (pairs - 1 - t) / workers + 1 : 0;
}

/// The s-th row pair that worker t of `workers` fills.
constexpr std::size_t square_pair_of_worker(std::size_t workers, std::size_t t, std::size_t s) {
  return t + s * workers;
}

}  // namespace vf
