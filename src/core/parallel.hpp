#pragma once
// The module's one data-parallel map, on its own pool of worker threads.
//
// Every map writes disjoint parts of its output and keeps input order; the
// body is called over consecutive ranges of at least the grain, and the
// calling thread takes part in the work and returns when all of it is done.
// Below the grain the work runs serially on the calling thread, where the
// hand-off would cost more than it saves. A map called inside another's
// body runs serially where it is called. A failure thrown by the body on
// any thread is rethrown on the calling thread (the first one, when several
// ranges fail; ranges not yet started are then skipped).
//
// When the pool cannot start (no thread or no memory to be had) the map
// runs serially on the calling thread. The workers start in full (each with
// its stack and its heap mapped) before the start returns, so nothing is
// mapped by the pool after a call has returned. The first map starts them,
// as many as leave the need of its caller's last memory check (start_pool);
// a later map does not try again, a memory check's start_pool does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vf {

/// One map's body as the pool sees it: body(context, begin, end).
using RangeBody = void (*)(void* context, std::size_t begin, std::size_t end);

/// Runs a map of n elements, in ranges of at least `grain`, on a pool.
/// Called with no body, it starts the pool's missing workers as
/// start_pool(grain) does.
using PoolEntry = void (*)(std::size_t n, std::size_t grain, RangeBody body, void* context);

/// The pool of this copy of the native code.
PoolEntry own_pool() noexcept;

/// Sends this copy's maps to another copy's pool. Each module links the
/// native code; the second runs its maps on the first one's pool, so that a
/// process has one pool and one fork handler.
void use_pool(PoolEntry entry) noexcept;

/// Before the pool's first start: has that start (by the calling thread's
/// next map) leave `keep` bytes of the address space beside what each
/// worker maps. After it: starts the workers still missing, as many as
/// leave `keep` bytes, and returns once they run. Nothing inside a map's
/// body.
void start_pool(std::uint64_t keep) noexcept;

/// The most threads a map runs on at once: the pool's workers and the
/// caller, one per processor this process may use.
unsigned map_threads() noexcept;

namespace detail {
void run_map(std::size_t n, std::size_t grain, RangeBody body, void* context);
}  // namespace detail

/// Calls body(begin, end) over consecutive ranges covering [0, n).
template <class Body>
void parallel_for_ranges(std::size_t n, std::size_t grain, Body&& body) {
  if (n == 0) return;
  if (n < grain) {
    body(std::size_t{0}, n);
    return;
  }
  using Stored = std::remove_reference_t<Body>;
  detail::run_map(
      n, grain,
      [](void* context, std::size_t begin, std::size_t end) {
        (*static_cast<Stored*>(context))(begin, end);
      },
      const_cast<void*>(static_cast<const void*>(std::addressof(body))));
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
