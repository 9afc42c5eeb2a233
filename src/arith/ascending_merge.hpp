#pragma once
// A k-way merge of ascending key lists: visits every (key, list, position)
// once, in ascending key order and, among equal keys, in list order. A
// binary heap of cursors, O(N log k) for N keys in k lists at worst. A list
// joins the heap only when the merge reaches its first key, so lists that
// cover ranges of their own (one small form per node, say) keep the heap
// small: log k becomes the log of how many lists overlap.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vf {

class AscendingMerge {
 public:
  /// What the merge holds per list: its position, and a cursor while it
  /// waits and another while it is in the heap.
  static constexpr std::size_t kBytesPerList =
      sizeof(std::size_t) + 2 * (sizeof(std::uint64_t) + sizeof(std::size_t));

  /// `lists[l]` must stay alive and unchanged while the merge runs.
  explicit AscendingMerge(std::span<const std::span<const std::uint64_t>> lists)
      : lists_(lists), positions_(lists.size(), 0) {
    for (std::size_t l = 0; l < lists.size(); ++l)
      if (!lists[l].empty()) waiting_.push_back({lists[l][0], l});
    order_waiting();
    heap_.reserve(waiting_.size());
    admit();
  }

  bool done() const noexcept { return heap_.empty(); }
  std::uint64_t key() const noexcept { return heap_[0].key; }
  std::size_t list() const noexcept { return heap_[0].list; }
  std::size_t position() const noexcept { return positions_[heap_[0].list]; }

  /// Moves past the current (key, list, position).
  void next() {
    Cursor& top = heap_[0];
    const std::size_t p = ++positions_[top.list];
    if (p < lists_[top.list].size()) {
      top.key = lists_[top.list][p];
    } else {
      top = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) sift_down(0);
    admit();
  }

 private:
  // Past this many lists out of place the waiting lists are sorted whole.
  static constexpr std::size_t kFewOutOfPlace = 32;

  struct Cursor {
    std::uint64_t key;
    std::size_t list;
    bool before(const Cursor& other) const noexcept {
      return key < other.key || (key == other.key && list < other.list);
    }
  };

  // Orders the waiting lists by (first key, list). They usually come sorted,
  // or with a few lists out of place (a form spanning all rows after many
  // small ones): those are moved into place one by one.
  void order_waiting() {
    auto before = [](const Cursor& x, const Cursor& y) { return x.before(y); };
    std::size_t moved = 0;
    for (auto it = std::is_sorted_until(waiting_.begin(), waiting_.end(), before);
         it != waiting_.end(); it = std::is_sorted_until(it, waiting_.end(), before)) {
      if (++moved > kFewOutOfPlace) {
        std::sort(waiting_.begin(), waiting_.end(), before);
        return;
      }
      // The sorted head ends before *it: move it to its place there. The
      // head then ends after it, and the next search starts at its last.
      const auto place = std::upper_bound(waiting_.begin(), it, *it, before);
      std::rotate(place, it, it + 1);
    }
  }

  // Moves into the heap every waiting list whose first key is not above the
  // heap's least, so that the top is the least cursor of all lists.
  void admit() {
    while (next_waiting_ < waiting_.size() &&
           (heap_.empty() || !heap_[0].before(waiting_[next_waiting_]))) {
      heap_.push_back(waiting_[next_waiting_++]);
      sift_up(heap_.size() - 1);
    }
  }

  void sift_up(std::size_t i) noexcept {
    const Cursor moving = heap_[i];
    while (i > 0) {
      const std::size_t parent = (i - 1) / 2;
      if (!moving.before(heap_[parent])) break;
      heap_[i] = heap_[parent];
      i = parent;
    }
    heap_[i] = moving;
  }

  void sift_down(std::size_t i) noexcept {
    const std::size_t n = heap_.size();
    const Cursor moving = heap_[i];
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && heap_[child + 1].before(heap_[child])) ++child;
      if (!heap_[child].before(moving)) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = moving;
  }

  std::span<const std::span<const std::uint64_t>> lists_;
  std::vector<std::size_t> positions_;
  std::vector<Cursor> waiting_;  // lists not yet reached, by first key
  std::size_t next_waiting_ = 0;
  std::vector<Cursor> heap_;
};

}  // namespace vf
