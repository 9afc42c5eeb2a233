#include "products/square_parallel.hpp"

#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// One cache line per lock: the lines move between the calling thread and
// the worker that fills the row, so a lock must not straddle two of them.
struct alignas(kCacheLine) RowLock {
  std::mutex mutex;
};
static_assert(sizeof(RowLock) == kLockedRowBytes);

/// The square's two row tables, laid out at their final sizes in the
/// result itself before any worker runs, and a lock for each row of each.
/// The locks are created once at their final count and never moved.
struct SquareRows {
  explicit SquareRows(std::size_t n) : index_locks(n), coef_locks(n) {
    lay_out_square_rows(result, n);
  }
  Quad result;
  std::vector<RowLock> index_locks;
  std::vector<RowLock> coef_locks;
};

/// What one worker owns: its number, the worker count and its own
/// references to the three shared pieces, so that a worker left running
/// after a failed call keeps everything it touches alive.
struct WorkerDescriptor {
  std::size_t t;
  std::size_t workers;
  std::shared_ptr<const std::vector<std::uint64_t>> idx;
  std::shared_ptr<const std::vector<float>> coef;
  std::shared_ptr<SquareRows> rows;
};

/// Fills row r, index row locked before coefficient row. Returns the locks,
/// to be released in reverse order by the caller's scope.
std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::mutex>> fill_locked_row(
    const std::vector<std::uint64_t>& idx, const std::vector<float>& coef, SquareRows& rows,
    std::size_t r) {
  std::unique_lock index_lock(rows.index_locks[r].mutex);
  std::unique_lock coef_lock(rows.coef_locks[r].mutex);
  fill_square_row(idx, coef, r, SquareDiagonal{}, rows.result.index_list_list[r].data(),
                  rows.result.coef_list_list[r].data());
  return {std::move(index_lock), std::move(coef_lock)};
}

void fill_pairs(const WorkerDescriptor& w) {
  const std::size_t n = w.idx->size();
  for (std::size_t s = 0, count = square_pairs_of_worker(n, w.workers, w.t); s < count; ++s) {
    const std::size_t k = square_pair_of_worker(w.workers, w.t, s);
    auto [index_k, coef_k] = fill_locked_row(*w.idx, *w.coef, *w.rows, k);
    auto [index_last, coef_last] = fill_locked_row(*w.idx, *w.coef, *w.rows, n - 1 - k);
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

}  // namespace

Quad pow_lin_parallel(const Lin& lin) {
  // The system's answer as it stands; square_worker_count takes < 1 as 1.
  return pow_lin_parallel(lin, platform::configured_processors());
}

Quad pow_lin_parallel(const Lin& lin, long processors) {
  const std::size_t n = lin.index_list.size();
  // The result's index list is the shared copy of the indices.
  require_memory("pow_lin_parallel", square_parallel_need(n, lin.coef_list.size()));
  auto idx = std::make_shared<std::vector<std::uint64_t>>(lin.index_list);
  auto coef = std::make_shared<const std::vector<float>>(lin.coef_list);
  // Every row is laid out here, at its final size, before any worker runs:
  // memory that worker threads allocate lands in their own malloc arenas,
  // which are trimmed and faulted in afresh on every call.
  auto rows = std::make_shared<SquareRows>(n);
  const std::size_t workers = square_worker_count(n, processors);

  if (n % 2 == 1) fill_locked_row(*idx, *coef, *rows, n / 2);

  std::vector<WorkerDescriptor> descriptors;
  descriptors.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t)
    descriptors.push_back({t, workers, idx, coef, rows});
  CallWorkers threads;
  threads.reserve(workers);
  for (auto& descriptor : descriptors) threads.start(std::move(descriptor));
  threads.join_all();

  // Every worker has ended: the rows are the result as they lie.
  Quad out = std::move(rows->result);
  out.index_list = std::move(*idx);  // no worker holds it any more
  return out;
}

}  // namespace vf
