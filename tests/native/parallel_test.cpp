// The data-parallel map: consecutive ranges of at least the grain covering
// the input once, results in input order, the caller taking part, nested
// maps run where they are called, the first failure rethrown on the caller
// only once no range runs any more, and several callers at once (a fork
// while the pool is busy: pool_fork_test.cpp).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "core/failure.hpp"
#include "core/parallel.hpp"
#include "platform/threads.hpp"

using checks::check;

namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

const bool kParallelHost = vf::platform::usable_processors() > 1;

/// The ranges one map was cut into, sorted, and the threads that ran them.
struct Cut {
  Ranges ranges;
  std::set<std::thread::id> threads;
};

Cut cut_of(std::size_t n, std::size_t grain, int pause_ms = 0) {
  Cut cut;
  std::mutex mutex;
  vf::parallel_for_ranges(n, grain, [&](std::size_t begin, std::size_t end) {
    if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    std::lock_guard lock(mutex);
    cut.ranges.emplace_back(begin, end);
    cut.threads.insert(std::this_thread::get_id());
  });
  std::sort(cut.ranges.begin(), cut.ranges.end());
  return cut;
}

/// Whether the ranges cover [0, n) once, in order, none shorter than the
/// grain (one range when n is below it).
bool tiles(const Ranges& ranges, std::size_t n, std::size_t grain) {
  if (n == 0) return ranges.empty();
  if (ranges.empty() || ranges.front().first != 0 || ranges.back().second != n) return false;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const auto [begin, end] = ranges[k];
    if (end <= begin || (k > 0 && ranges[k - 1].second != begin)) return false;
    if (n >= grain && end - begin < grain) return false;
  }
  return n >= grain || ranges.size() == 1;
}

void check_cuts() {
  struct Case {
    std::size_t n, grain;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{7, 8}, Case{8, 8}, Case{15, 8}, Case{16, 8},
                       Case{1000, 1}, Case{1000, 3}, Case{1001, 1000}, Case{100'003, 7},
                       Case{1 << 20, 1 << 12}, Case{5, 0}}) {
    const Cut cut = cut_of(c.n, c.grain);
    check(tiles(cut.ranges, c.n, c.grain),
          "ranges of n=" + std::to_string(c.n) + " grain=" + std::to_string(c.grain));
  }
}

void check_order() {
  const std::vector<std::size_t> squares =
      vf::parallel_map(100'000, 16, [](std::size_t i) { return i * i; });
  bool ordered = squares.size() == 100'000;
  for (std::size_t i = 0; ordered && i < squares.size(); ++i) ordered = squares[i] == i * i;
  check(ordered, "parallel_map keeps input order");
}

void check_threads() {
  // Ranges that take a while, so that every thread gets some.
  const Cut cut = cut_of(64, 1, 5);
  check(tiles(cut.ranges, 64, 1), "slow ranges tile");
  check(cut.threads.count(std::this_thread::get_id()) == 1, "the caller takes part");
  check(kParallelHost ? cut.threads.size() > 1 : cut.threads.size() == 1,
        "the pool's workers take part where there are processors for them");
}

void check_nesting() {
  std::atomic<bool> nested_elsewhere{false};
  std::atomic<int> nested_ranges{0};
  std::vector<std::vector<int>> out(64, std::vector<int>(1000));
  vf::parallel_for_ranges(out.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      const auto outer = std::this_thread::get_id();
      vf::parallel_for_ranges(out[r].size(), 1, [&](std::size_t b, std::size_t e) {
        if (std::this_thread::get_id() != outer) nested_elsewhere = true;
        if (b != 0 || e != out[r].size()) nested_ranges.fetch_add(100);
        nested_ranges.fetch_add(1);
        for (std::size_t i = b; i < e; ++i) out[r][i] = static_cast<int>(r * 1000 + i);
      });
    }
  });
  check(!nested_elsewhere, "a nested map runs on the thread that calls it");
  check(nested_ranges == 64, "a nested map is one range");
  bool all = true;
  for (std::size_t r = 0; r < out.size(); ++r)
    for (std::size_t i = 0; i < out[r].size(); ++i) all = all && out[r][i] == int(r * 1000 + i);
  check(all, "nested maps: every element written");
}

void check_failures() {
  // One range fails while the others are still running: the failure comes
  // out on the caller only after they have all ended.
  std::atomic<int> running{0};
  std::atomic<int> running_at_return{-1};
  try {
    vf::parallel_for_ranges(64, 1, [&](std::size_t begin, std::size_t) {
      running.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(begin == 0 ? 1 : 20));
      running.fetch_sub(1);
      if (begin == 0) throw vf::NativeError("range 0 failed");
    });
    check(false, "a failing body: no failure");
  } catch (const vf::NativeError& failure) {
    running_at_return = running.load();
    check(std::string(failure.what()) == "range 0 failed", "the body's own failure comes back");
  }
  check(running_at_return == 0, "no range runs once the failure is rethrown");

  // Something that is no std::exception comes back too.
  try {
    vf::parallel_for_ranges(64, 1, [](std::size_t, std::size_t end) {
      if (end == 64) throw 42;
    });
    check(false, "a failing body (int): no failure");
  } catch (int value) {
    check(value == 42, "the thrown int comes back");
  }

  // Ranges not yet started when one fails are skipped.
  std::atomic<int> started{0};
  try {
    vf::parallel_for_ranges(1 << 20, 1, [&](std::size_t, std::size_t) {
      started.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      throw std::runtime_error("every range fails");
    });
  } catch (const std::runtime_error&) {
  }
  check(started <= static_cast<int>(vf::platform::usable_processors()),
        "after a failure no new range starts (" + std::to_string(started) + " started)");

  // The pool is still whole afterwards.
  check(tiles(cut_of(1000, 10).ranges, 1000, 10), "maps after failures");
}

void check_callers_at_once() {
  std::atomic<bool> all_right{true};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t)
    callers.emplace_back([t, &all_right] {
      for (int round = 0; round < 50; ++round) {
        const auto out = vf::parallel_map(20'000, 100, [t](std::size_t i) { return i + t; });
        for (std::size_t i = 0; i < out.size(); ++i)
          if (out[i] != i + t) all_right = false;
      }
    });
  for (auto& caller : callers) caller.join();
  check(all_right, "maps from several threads at once");
}

void check_pool_sharing() {
  // The second module's maps go to the first one's pool.
  static std::atomic<int> calls{0};
  const vf::PoolEntry own = vf::own_pool();
  vf::use_pool([](std::size_t n, std::size_t grain, vf::RangeBody body, void* context) {
    calls.fetch_add(1);
    vf::own_pool()(n, grain, body, context);
  });
  const auto out = vf::parallel_map(1000, 10, [](std::size_t i) { return 3 * i; });
  vf::use_pool(own);
  check(calls == 1 && out.size() == 1000 && out[999] == 2997, "maps go to the pool in use");
}

}  // namespace

int main() {
  check_cuts();
  check_order();
  check_threads();
  check_nesting();
  check_failures();
  check_callers_at_once();
  check_pool_sharing();
  return checks::verdict();
}
