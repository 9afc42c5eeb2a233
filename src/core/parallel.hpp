#pragma once
// The module's one data-parallel map, on the global oneTBB work-stealing pool.
//
// Every map writes disjoint parts of its output and keeps input order; the
// calling thread takes part in the work and returns when all of it is done.
// Below the grain the work runs serially on the calling thread, where the
// pool's hand-off would cost more than it saves. Maps may nest. A failure
// thrown on a pool thread is rethrown on the calling thread.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

namespace vf {

/// Readies the pool on first use: makes it safe across fork(). Before the
/// process forks, the pool's workers are wound down, so none holds a lock
/// that the child inherits; both sides start a fresh pool on their next
/// parallel map.
void prepare_pool();

/// Calls body(begin, end) over consecutive ranges covering [0, n).
template <class Body>
void parallel_for_ranges(std::size_t n, std::size_t grain, Body&& body) {
  if (n == 0) return;
  if (n < grain) {
    body(std::size_t{0}, n);
    return;
  }
  prepare_pool();
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                    [&body](const tbb::blocked_range<std::size_t>& r) {
                      body(r.begin(), r.end());
                    });
}

/// Returns the vector of fn(0), ..., fn(n - 1), in that order.
template <class Fn>
auto parallel_map(std::size_t n, std::size_t grain, Fn&& fn) {
  using Result = std::decay_t<std::invoke_result_t<Fn&, std::size_t>>;
  std::vector<Result> out(n);
  parallel_for_ranges(n, grain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = fn(i);
  });
  return out;
}

}  // namespace vf
