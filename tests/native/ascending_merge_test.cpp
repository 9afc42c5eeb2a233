// Native check of the k-way merge under the sums of many forms: on random
// ascending lists (empty ones, lists that start late or early in any order,
// shared keys, many lists over small ranges as one form per node gives),
// it visits every (key, list, position) once, by key and then by list,
// which is the order of a left fold over the lists.
// Built and run by ctest with -DVELTRANEFUNC_NATIVE_TESTS=ON.

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "arith/ascending_merge.hpp"
#include "checks.hpp"

namespace {

using checks::check;
using Visit = std::tuple<std::uint64_t, std::size_t, std::size_t>;  // key, list, position

std::vector<Visit> merged(const std::vector<std::vector<std::uint64_t>>& lists) {
  std::vector<std::span<const std::uint64_t>> spans(lists.begin(), lists.end());
  std::vector<Visit> out;
  for (vf::AscendingMerge merge(spans); !merge.done(); merge.next())
    out.emplace_back(merge.key(), merge.list(), merge.position());
  return out;
}

std::vector<Visit> expected(const std::vector<std::vector<std::uint64_t>>& lists) {
  std::vector<Visit> out;
  for (std::size_t l = 0; l < lists.size(); ++l)
    for (std::size_t p = 0; p < lists[l].size(); ++p) out.emplace_back(lists[l][p], l, p);
  std::sort(out.begin(), out.end());
  return out;
}

// `count` strictly ascending lists of up to `length` keys, each starting at
// a random key below `spread`.
std::vector<std::vector<std::uint64_t>> random_lists(std::mt19937_64& rng, std::size_t count,
                                                     std::size_t length, std::uint64_t spread) {
  std::vector<std::vector<std::uint64_t>> lists(count);
  for (auto& list : lists) {
    std::uint64_t key = rng() % spread;
    const std::size_t n = rng() % (length + 1);
    for (std::size_t i = 0; i < n; ++i) {
      list.push_back(key);
      key += 1 + rng() % 3;
    }
  }
  return lists;
}

}  // namespace

int main() {
  std::mt19937_64 rng(13);
  check(merged({}).empty(), "no lists: nothing visited");
  check(merged({{}, {}}).empty(), "empty lists: nothing visited");
  // A list that starts on the heap's least key joins before it is visited.
  const std::vector<std::vector<std::uint64_t>> late{{0, 5, 9}, {5, 6}, {9}, {1, 5}};
  check(merged(late) == expected(late), "lists joining on equal keys keep list order");

  for (int round = 0; round < 300; ++round) {
    const auto few = random_lists(rng, 1 + rng() % 6, 8, 12);
    check(merged(few) == expected(few), "few overlapping lists, round " + std::to_string(round));
  }
  for (int round = 0; round < 20; ++round) {
    auto many = random_lists(rng, 2000, 4, 8000);
    many.push_back({});
    many.push_back({0, 100, 4000, 7999});  // one list across all the others
    check(merged(many) == expected(many), "many small lists, round " + std::to_string(round));
  }
  // Lists that start in order but for a few out of place (up to past the
  // point where the merge sorts them whole instead of moving them).
  for (const std::size_t displaced : {1, 2, 7, 32, 33, 200}) {
    auto ordered = random_lists(rng, 3000, 4, 9000);
    std::sort(ordered.begin(), ordered.end(), [](const auto& x, const auto& y) {
      return !x.empty() && (y.empty() || x[0] < y[0]);
    });
    for (std::size_t d = 0; d < displaced; ++d) {
      const std::size_t from = rng() % ordered.size(), to = rng() % ordered.size();
      auto list = std::move(ordered[from]);
      ordered.erase(ordered.begin() + static_cast<std::ptrdiff_t>(from));
      ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(to), std::move(list));
    }
    check(merged(ordered) == expected(ordered),
          std::to_string(displaced) + " lists out of place among ordered ones");
  }
  return checks::verdict();
}
