#include "core/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "core/failure.hpp"
#include "platform/forced_unwind.hpp"
#include "platform/memory.hpp"
#include "platform/threads.hpp"

namespace vf {
namespace {

// A worker's stack: the bodies keep little on theirs.
constexpr std::size_t kWorkerStack = std::size_t{4} << 20;

#if defined(__GLIBC__)
// glibc gives a thread a malloc arena of its own on its first malloc or
// free: 64 MiB of address space, reserved by mapping twice that and
// trimming. A worker's start maps it and its stack (and a guard page).
constexpr std::uint64_t kWorkerStartPeak = kWorkerStack + (std::uint64_t{129} << 20);
#endif

// Ranges a map is cut into, per thread taking part: enough that a thread
// held up elsewhere (the machine may be busy with other processes) leaves
// little of the work waiting on it, few enough that claiming them costs
// nothing next to the grain's worth of work each.
constexpr std::size_t kRangesPerThread = 16;

/// One map in flight, cut into `count` consecutive ranges as even as can be
/// (the first n % count one longer). It lives on its caller's stack; every
/// field is read and written under the pool's lock, and the caller does not
/// return before no range of it is running.
struct Map {
  Map(RangeBody body, void* context, std::size_t n, std::size_t count)
      : body(body), context(context), count(count), length(n / count), longer(n % count) {}

  /// Where range k starts (k = count is the end of the last).
  std::size_t start(std::size_t k) const { return k * length + std::min(k, longer); }

  RangeBody body;
  void* context;
  std::size_t count;
  std::size_t length;
  std::size_t longer;
  std::size_t next = 0;  // the first range not yet claimed
  std::size_t running = 0;
  std::exception_ptr failure;  // the first the body threw
};

/// The workers and the one queue of maps they serve. Never destroyed: its
/// workers live as long as the process, waiting on its condition.
struct Pool {
  explicit Pool(unsigned target) : target_workers(target) {}

  std::mutex mutex;
  std::condition_variable work_ready;  // workers wait for a map here
  std::condition_variable range_done;  // callers wait for their last range
  std::condition_variable worker_up;   // a start waits for its worker here
  std::vector<Map*> queue;             // maps with ranges to claim, oldest first
  const unsigned target_workers;       // the processors usable, less the caller
  std::atomic<unsigned> workers{0};    // started
  unsigned up = 0;                     // started and past their own start-up
  std::atomic<bool> started{false};    // the workers were started once
  Pool* dropped_before = nullptr;      // see forget_pool_in_child
};

// Set on the pool's workers, and on a caller while its map runs: a map
// called there runs serially.
VF_TLS_AT_THREAD_START thread_local bool inside_map = false;

// The pool of this process, started on the first parallel map. After a fork
// the child drops it without touching it (its workers do not exist there,
// and its lock may have been held at the fork) and starts its own on its
// next parallel map. The parent's pool keeps running: nothing of it passes
// to the child, so there is nothing to wind down, and a fork need not wait
// for the maps other threads are running.
std::atomic<Pool*> this_process_pool{nullptr};

// The need of this thread's last memory check, left free by the pool's
// first start (start_pool before the pool has started).
VF_TLS_AT_THREAD_START thread_local std::uint64_t kept_for_call = 0;

// The pools a child dropped, chained: never freed (their locks may be held
// for good), but reachable, so that leak checkers have nothing to report.
Pool* dropped_pools = nullptr;

void forget_pool_in_child() {
  Pool* dropped = this_process_pool.exchange(nullptr, std::memory_order_relaxed);
  if (dropped == nullptr) return;
  dropped->dropped_before = dropped_pools;
  dropped_pools = dropped;
}

/// Under the lock: claims the next range of `map` into [begin, end), and
/// takes the map off the queue once it has none left.
bool claim(Pool& pool, Map& map, std::size_t& begin, std::size_t& end) {
  if (map.next >= map.count) return false;
  begin = map.start(map.next);
  end = map.start(++map.next);
  ++map.running;
  if (map.next >= map.count) std::erase(pool.queue, &map);
  return true;
}

/// Under the lock: no further range of `map` is to start.
void cancel(Pool& pool, Map& map) {
  if (map.next < map.count) {
    map.next = map.count;
    std::erase(pool.queue, &map);
  }
}

/// Under the lock: a range of `map` has ended, with `failure` if it threw.
void finish(Pool& pool, Map& map, std::exception_ptr failure) {
  if (failure) {
    if (!map.failure) map.failure = std::move(failure);
    cancel(pool, map);
  }
  if (--map.running == 0 && map.next >= map.count) pool.range_done.notify_all();
}

/// Runs one claimed range with the lock released, and reports its end. A
/// forced unwind ending this thread is reported as a failure of the range,
/// then goes on.
void run_range(Pool& pool, Map& map, std::size_t begin, std::size_t end,
               std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    map.body(map.context, begin, end);
  } catch (const ForcedUnwind&) {
    lock.lock();
    finish(pool, map, std::make_exception_ptr(NativeError("a pool thread was ended")));
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  finish(pool, map, std::move(failure));
}

void work(void* raw) {
  Pool& pool = *static_cast<Pool*>(raw);
  inside_map = true;
  platform::name_this_thread("vf-pool");
  // This thread's heap (glibc's arena, on its first malloc or free) is
  // mapped now, while its start is waited for, not in a later map after
  // that map's memory check.
  void* volatile block = std::malloc(1);
  std::free(block);
  std::unique_lock lock(pool.mutex);
  ++pool.up;
  pool.worker_up.notify_all();
  try {
    while (true) {
      pool.work_ready.wait(lock, [&pool] { return !pool.queue.empty(); });
      Map& map = *pool.queue.front();
      std::size_t begin, end;
      if (claim(pool, map, begin, end)) run_range(pool, map, begin, end, lock);
    }
  } catch (const ForcedUnwind&) {
    --pool.up;
    pool.workers.fetch_sub(1);
    throw;
  }
}

/// Whether one more worker may start and leave `keep` bytes of the address
/// space: under a limit (glibc's arenas are large reservations) its start
/// is counted against it.
bool worker_fits(std::uint64_t keep) {
#if defined(__GLIBC__)
  const std::uint64_t headroom = platform::address_space_headroom();
  return headroom >= keep && headroom - keep >= kWorkerStartPeak;
#else
  (void)keep;
  return true;
#endif
}

/// Starts the workers still missing, each in full before the next, while
/// they leave `keep` bytes of the address space. Under the lock.
void start_workers(Pool& pool, std::unique_lock<std::mutex>& lock, std::uint64_t keep) {
  for (unsigned w = pool.workers.load(); w < pool.target_workers; ++w) {
    if (!worker_fits(keep) || !platform::start_detached_thread(work, &pool, kWorkerStack)) return;
    pool.workers.fetch_add(1);
    pool.worker_up.wait(lock, [&pool] { return pool.up == pool.workers.load(); });
  }
}

/// The process's pool, made on first use; nullptr when there is no memory
/// for it.
Pool* process_pool() {
  Pool* pool = this_process_pool.load(std::memory_order_acquire);
  if (pool != nullptr) return pool;
  static std::once_flag fork_handler;
  std::call_once(fork_handler, [] { platform::after_fork_in_child(forget_pool_in_child); });
  // With one processor the pool has no worker to start, and every map runs
  // on its caller.
  Pool* fresh = new (std::nothrow) Pool(platform::usable_processors() - 1);
  if (fresh == nullptr) return nullptr;
  if (this_process_pool.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel))
    return fresh;
  delete fresh;  // another thread's came first
  return pool;
}

/// The process's pool with at least one worker running, or nullptr when
/// none can be had (one processor, or no thread or memory to start one).
/// A map starts the workers once: a start that failed is not tried again
/// on every later map (only a memory check's start_pool tries again).
Pool* ready_pool() {
  Pool* pool = process_pool();
  if (pool == nullptr) return nullptr;
  if (!pool->started.load(std::memory_order_acquire)) {
    std::unique_lock lock(pool->mutex);
    if (!pool->started.load()) start_workers(*pool, lock, kept_for_call);
    pool->started.store(true, std::memory_order_release);
  }
  return pool->workers.load() > 0 ? pool : nullptr;
}

void start_for(std::uint64_t keep) {
  if (inside_map) return;
  Pool* pool = process_pool();
  if (pool == nullptr || pool->workers.load() >= pool->target_workers) return;
  if (!pool->started.load(std::memory_order_acquire)) {
    // Not started yet: the first map starts it, leaving this need. A call
    // that runs no map (a serial operation) then maps nothing for it.
    kept_for_call = keep;
    return;
  }
  std::unique_lock lock(pool->mutex);
  start_workers(*pool, lock, keep);
}

/// Sets inside_map for the life of one map on its caller.
struct InsideMap {
  InsideMap() { inside_map = true; }
  InsideMap(const InsideMap&) = delete;
  InsideMap& operator=(const InsideMap&) = delete;
  ~InsideMap() { inside_map = false; }
};

/// However the caller leaves its map (a failure, or a forced unwind ending
/// its thread), no range of it starts any more, and it waits for those
/// running on workers: they use its stack.
struct MapCompletion {
  MapCompletion(Pool& pool, Map& map, std::unique_lock<std::mutex>& lock)
      : pool(pool), map(map), lock(lock) {}
  MapCompletion(const MapCompletion&) = delete;
  MapCompletion& operator=(const MapCompletion&) = delete;
  ~MapCompletion() {
    if (!lock.owns_lock()) lock.lock();
    cancel(pool, map);
    pool.range_done.wait(lock, [this] { return map.running == 0; });
  }

  Pool& pool;
  Map& map;
  std::unique_lock<std::mutex>& lock;
};

void run_on_pool(std::size_t n, std::size_t grain, RangeBody body, void* context) {
  if (body == nullptr) return start_for(grain);
  Pool* pool = inside_map ? nullptr : ready_pool();
  if (pool == nullptr) {
    body(context, 0, n);
    return;
  }
  // Every range at least the grain long.
  const std::size_t most = (pool->workers.load() + std::size_t{1}) * kRangesPerThread;
  Map map(body, context, n, std::clamp<std::size_t>(n / std::max<std::size_t>(grain, 1), 1, most));
  if (map.count == 1) {
    body(context, 0, n);
    return;
  }
  InsideMap inside;
  std::unique_lock lock(pool->mutex);
  try {
    pool->queue.push_back(&map);
  } catch (const std::bad_alloc&) {
    lock.unlock();
    body(context, 0, n);  // no room to queue it: the caller does it all
    return;
  }
  pool->work_ready.notify_all();
  {
    MapCompletion completion(*pool, map, lock);
    std::size_t begin, end;
    while (claim(*pool, map, begin, end)) run_range(*pool, map, begin, end, lock);
  }
  const std::exception_ptr failure = std::move(map.failure);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

std::atomic<PoolEntry> entry{run_on_pool};

}  // namespace

PoolEntry own_pool() noexcept { return run_on_pool; }

void use_pool(PoolEntry other) noexcept { entry.store(other, std::memory_order_relaxed); }

void start_pool(std::uint64_t keep) noexcept {
  entry.load(std::memory_order_relaxed)(0, static_cast<std::size_t>(keep), nullptr, nullptr);
}

unsigned map_threads() noexcept { return platform::usable_processors(); }

namespace detail {

void run_map(std::size_t n, std::size_t grain, RangeBody body, void* context) {
  entry.load(std::memory_order_relaxed)(n, grain, body, context);
}

}  // namespace detail
}  // namespace vf
