#include "products/square_parallel.hpp"

#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/parallel.hpp"
#include "costs/costs.hpp"
#include "platform/threads.hpp"
#include "products/square_rows.hpp"
#include "products/worker_threads.hpp"

namespace vf {

// The dealing, checked where it is defined.
static_assert(square_worker_count(0, 64) == 0 && square_worker_count(1, 64) == 0);
static_assert(square_worker_count(2, 0) == 1 && square_worker_count(2, -1) == 1);
static_assert(square_worker_count(1000, 7) == 1 && square_worker_count(1000, 15) == 1);
static_assert(square_worker_count(100, 32) == 4 && square_worker_count(5, 16) == 2);
static_assert(square_pairs_of_worker(100, 4, 0) == 13 && square_pairs_of_worker(100, 4, 1) == 13 &&
              square_pairs_of_worker(100, 4, 2) == 12 && square_pairs_of_worker(100, 4, 3) == 12);
static_assert(square_pairs_of_worker(5, 2, 0) == 1 && square_pairs_of_worker(5, 2, 1) == 1 &&
              square_pair_of_worker(2, 0, 0) == 0 && square_pair_of_worker(2, 1, 0) == 1);
static_assert(square_pairs_of_worker(7, 1, 0) == 3 && square_pair_of_worker(1, 0, 2) == 2);

namespace {

// One cache line per row: the lines move between the calling thread and
// the worker that fills the row, so a row must not straddle two of them.
template <class T>
struct alignas(costs::kCacheLine) LockedRow {
  std::mutex mutex;
  std::vector<T> list;
};
static_assert(sizeof(LockedRow<float>) == costs::kLockedRowBytes &&
              sizeof(LockedRow<std::uint64_t>) == costs::kLockedRowBytes);

// Rows are created once at their final count and never resized, so the
// (immovable) mutexes stay put.
template <class T>
using RowTable = std::vector<LockedRow<T>>;

/// What one worker owns: its number, the worker count and its own
/// references to the four shared pieces, so that a worker left running after
/// a failed call keeps everything it touches alive.
struct WorkerDescriptor {
  std::size_t t;
  std::size_t workers;
  std::shared_ptr<const std::vector<std::uint64_t>> idx;
  std::shared_ptr<const std::vector<float>> coef;
  std::shared_ptr<RowTable<std::uint64_t>> index_rows;
  std::shared_ptr<RowTable<float>> coef_rows;
};

/// Fills row r, index row locked before coefficient row. Returns the locks,
/// to be released in reverse order by the caller's scope.
std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::mutex>> fill_locked_row(
    const std::vector<std::uint64_t>& idx, const std::vector<float>& coef,
    RowTable<std::uint64_t>& index_rows, RowTable<float>& coef_rows, std::size_t r) {
  std::unique_lock index_lock(index_rows[r].mutex);
  std::unique_lock coef_lock(coef_rows[r].mutex);
  fill_square_row(idx, coef, r, SquareDiagonal{}, index_rows[r].list, coef_rows[r].list);
  return {std::move(index_lock), std::move(coef_lock)};
}

void fill_pairs(const WorkerDescriptor& w) {
  const std::size_t n = w.idx->size();
  for (std::size_t s = 0, count = square_pairs_of_worker(n, w.workers, w.t); s < count; ++s) {
    const std::size_t k = square_pair_of_worker(w.workers, w.t, s);
    auto [index_k, coef_k] = fill_locked_row(*w.idx, *w.coef, *w.index_rows, *w.coef_rows, k);
    auto [index_last, coef_last] =
        fill_locked_row(*w.idx, *w.coef, *w.index_rows, *w.coef_rows, n - 1 - k);
    // Released in reverse: coefficient row n-1-k, index row n-1-k, then row k.
    coef_last.unlock();
    index_last.unlock();
    coef_k.unlock();
    index_k.unlock();
  }
}

/// Where a worker waits until its owner opens it. (C++20's atomic wait would
/// do, but the runtime of MinGW-w64's GCC 12 can lose its wake-up on Windows
/// and leave the worker waiting for ever.)
class Gate {
 public:
  void open() noexcept {
    {
      std::lock_guard lock(mutex_);
      opened_ = true;
    }
    changed_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return opened_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool opened_ = false;
};

/// Threads of one call. Whatever has not been joined when the call unwinds
/// is detached, to finish on its own with its own references.
///
/// A worker does not exit until its owner has decided: joined it or
/// detached it. glibc's pthread_detach reads the thread's descriptor after
/// marking it detached, and a thread that exits at that moment may already
/// have unmapped it (seen as a crash inside std::thread::detach).
class CallWorkers {
 public:
  CallWorkers() = default;
  CallWorkers(const CallWorkers&) = delete;
  CallWorkers& operator=(const CallWorkers&) = delete;
  ~CallWorkers() {
    for (std::size_t t = 0; t < threads_.size(); ++t) {
      if (!threads_[t].joinable()) continue;
      threads_[t].detach();
      release(t);
    }
  }

  void reserve(std::size_t count) {
    threads_.reserve(count);
    outcomes_.reserve(count);
    released_.reserve(count);
  }

  void start(WorkerDescriptor descriptor) {
    std::promise<void> channel;
    outcomes_.push_back(channel.get_future());
    auto released = released_.emplace_back(std::make_shared<Gate>());
    threads_.push_back(spawn_thread(
        [w = std::move(descriptor), channel = std::move(channel), released]() mutable {
          platform::name_this_thread("vf-square");
          run_and_send(channel, [&] { fill_pairs(w); });
          released->wait();
        }));
  }

  /// Joins the workers in order of t; the first failure ends the wait.
  void join_all() {
    for (std::size_t t = 0; t < threads_.size(); ++t) {
      release(t);
      threads_[t].join();
      receive(outcomes_[t]);
    }
  }

 private:
  void release(std::size_t t) noexcept {
    released_[t]->open();
  }

  std::vector<std::thread> threads_;
  std::vector<std::future<void>> outcomes_;
  std::vector<std::shared_ptr<Gate>> released_;
};

// Rows are moved out, not copied: once the workers have ended the calling
// thread holds the only reference to them, and the result never exists twice.
constexpr std::size_t kMoveOutGrain = 4096;

template <class T>
std::vector<std::vector<T>> move_out(RowTable<T>& rows) {
  return parallel_map(rows.size(), kMoveOutGrain, [&rows](std::size_t r) {
    std::lock_guard lock(rows[r].mutex);
    return std::move(rows[r].list);
  });
}

}  // namespace

Quad pow_lin_parallel(const Lin& lin) {
  // The system's answer as it stands; square_worker_count takes < 1 as 1.
  return pow_lin_parallel(lin, platform::configured_processors());
}

Quad pow_lin_parallel(const Lin& lin, long processors) {
  const std::size_t n = lin.index_list.size();
  // The result's index list is the shared copy of the indices.
  require_memory("pow_lin_parallel", costs::square_parallel(n, lin.coef_list.size()));
  auto idx = std::make_shared<std::vector<std::uint64_t>>(lin.index_list);
  auto coef = std::make_shared<const std::vector<float>>(lin.coef_list);
  auto index_rows = std::make_shared<RowTable<std::uint64_t>>(n);
  auto coef_rows = std::make_shared<RowTable<float>>(n);
  // Every row is allocated here, at its final size, before any worker runs:
  // memory that worker threads allocate lands in their own malloc arenas,
  // which are trimmed and faulted in afresh on every call.
  for (std::size_t r = 0; r < n; ++r) {
    (*index_rows)[r].list.reserve(n - r);
    (*coef_rows)[r].list.reserve(n - r);
  }
  const std::size_t workers = square_worker_count(n, processors);

  if (n % 2 == 1) fill_locked_row(*idx, *coef, *index_rows, *coef_rows, n / 2);

  std::vector<WorkerDescriptor> descriptors;
  descriptors.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t)
    descriptors.push_back({t, workers, idx, coef, index_rows, coef_rows});
  CallWorkers threads;
  threads.reserve(workers);
  for (auto& descriptor : descriptors) threads.start(std::move(descriptor));
  threads.join_all();

  Quad out;
  out.index_list_list = move_out(*index_rows);
  out.coef_list_list = move_out(*coef_rows);
  out.index_list = std::move(*idx);  // no worker holds it any more
  return out;
}

}  // namespace vf
