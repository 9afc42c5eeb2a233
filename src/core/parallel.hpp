#pragma once
// The module's one data-parallel map, on the global oneTBB work-stealing pool.
//
// Every map writes disjoint parts of its output and keeps input order; the
// calling thread takes part in the work and returns when all of it is done.
// Below the grain the work runs serially on the calling thread, where the
// pool's hand-off would cost more than it saves. Maps may nest. A failure
// thrown on a pool thread is rethrown on the calling thread.
//
// The pool can fail to start: its own threads or memory run out. Its failure
// is then a PoolUnavailable (a std::bad_alloc, raised in Python as
// MemoryError); what the body throws passes through unchanged.

#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include "core/forced_unwind.hpp"

namespace vf {

/// The pool could not start or run: threads or memory ran out.
class PoolUnavailable : public std::bad_alloc {
 public:
  const char* what() const noexcept override {
    return "the thread pool could not start: out of threads or memory";
  }
};

/// Whether a map above the grain may go to the pool. Readies the pool on
/// first use: makes it safe across fork(). Before the process forks, the
/// pool's workers are wound down, so none holds a lock that the child
/// inherits; both sides start a fresh pool on their next parallel map.
/// While no pool is running (before the first parallel map, and after the
/// pool was wound down for a fork), it answers no when the process has too
/// little memory left to start one: oneTBB cannot survive running out of
/// memory during its own start-up, and spins forever instead.
bool pool_may_run();

/// Records that the pool has run a map, so later maps need not measure.
void note_pool_ran() noexcept;

/// Rethrows the current exception, a failure of the pool itself (not of the
/// map's body), as PoolUnavailable; a std::bad_alloc passes unchanged.
[[noreturn]] void rethrow_pool_failure();

/// Calls body(begin, end) over consecutive ranges covering [0, n).
template <class Body>
void parallel_for_ranges(std::size_t n, std::size_t grain, Body&& body) {
  if (n == 0) return;
  if (n < grain || !pool_may_run()) {
    body(std::size_t{0}, n);
    return;
  }
  std::atomic<bool> body_failed{false};
  try {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                      [&body, &body_failed](const tbb::blocked_range<std::size_t>& r) {
                        try {
                          body(r.begin(), r.end());
                        } catch (const abi::__forced_unwind&) {
                          throw;
                        } catch (...) {
                          body_failed.store(true);
                          throw;
                        }
                      });
  } catch (const std::exception&) {
    if (!body_failed.load()) rethrow_pool_failure();
    throw;
  }
  note_pool_ran();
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
