#include "qubo/todict.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/failure.hpp"
#include "core/forced_unwind.hpp"
#include "core/memory_budget.hpp"
#include "core/parallel.hpp"

namespace vf {
namespace {

using Table = std::vector<std::vector<std::uint64_t>>;

constexpr std::uint32_t kUnnamed = std::numeric_limits<std::uint32_t>::max();
// Entries per unit of pool work; below this much in total the rows are
// gathered on the calling thread.
constexpr std::size_t kEntriesPerTask = std::size_t{1} << 14;

/// The distinct names of binindex_index in ascending order, and the rank of
/// each binary index's name among them (kUnnamed for an entry with fewer
/// than two numbers). Keys then compare as two small integers instead of
/// four 64-bit ones.
struct Ranking {
  std::vector<BinaryName> names;
  std::vector<std::uint32_t> rank_of;
};

Ranking rank_names(const Table& binindex_index) {
  const std::size_t m = binindex_index.size();
  if (m >= kUnnamed) throw std::length_error("too many binary indices to name");
  Ranking ranking;
  ranking.rank_of.assign(m, kUnnamed);

  // Names usually ascend with the binary index (one variable's digits after
  // the other's); then ranks follow in one pass, without sorting.
  bool ascending = true;
  const BinaryName* previous = nullptr;
  std::vector<BinaryName> name_of(m);
  for (std::size_t b = 0; b < m; ++b) {
    const auto& entry = binindex_index[b];
    if (entry.size() < 2) continue;
    name_of[b] = {entry[0], entry[1]};
    if (previous != nullptr && name_of[b] < *previous) ascending = false;
    previous = &name_of[b];
  }

  auto& names = ranking.names;
  if (ascending) {
    for (std::size_t b = 0; b < m; ++b) {
      if (binindex_index[b].size() < 2) continue;
      if (names.empty() || names.back() != name_of[b]) names.push_back(name_of[b]);
      ranking.rank_of[b] = static_cast<std::uint32_t>(names.size() - 1);
    }
    return ranking;
  }
  std::vector<std::pair<BinaryName, std::uint32_t>> order;
  order.reserve(m);
  for (std::size_t b = 0; b < m; ++b)
    if (binindex_index[b].size() >= 2) order.emplace_back(name_of[b], static_cast<std::uint32_t>(b));
  std::sort(order.begin(), order.end());
  for (const auto& [name, b] : order) {
    if (names.empty() || names.back() != name) names.push_back(name);
    ranking.rank_of[b] = static_cast<std::uint32_t>(names.size() - 1);
  }
  return ranking;
}

class Gatherer {
 public:
  Gatherer(const Quad& qubo, const Table& binindex_index, const Ranking& ranking)
      : qubo_(qubo), binindex_index_(binindex_index), rank_of_(ranking.rank_of) {}

  /// The rank of binary index b's name, or the failure of looking it up.
  std::uint32_t rank(std::uint64_t b) const {
    if (b < rank_of_.size() && rank_of_[b] != kUnnamed) return rank_of_[b];
    const auto& entry = at(binindex_index_, b);
    at(entry, 0);
    at(entry, 1);
    fail_absent_value();  // every entry with two numbers has a rank
  }

  /// Writes row i's keys and coefficients from position `start` on, `count`
  /// of them (the shorter of its column and coefficient lists). All of its
  /// columns are looked up, paired or not.
  void gather_row(std::size_t i, std::size_t start, std::size_t count, std::uint64_t* keys,
                  float* values) const {
    const auto& cols = at(qubo_.index_list_list, i);
    const auto& coefs = at(qubo_.coef_list_list, i);
    if (cols.empty()) return;
    const std::uint64_t row = std::uint64_t{rank(qubo_.index_list[i])} << 32;
    for (std::size_t k = 0; k < count; ++k) {
      keys[start + k] = row | rank(cols[k]);
      values[start + k] = coefs[k];
    }
    for (std::size_t k = count; k < cols.size(); ++k) rank(cols[k]);
  }

  /// Throws the first failure in the order keys-of-every-row, then
  /// coefficients-of-every-row; returns if there is none.
  void throw_first_failure() const {
    const std::size_t n = qubo_.index_list.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto& cols = at(qubo_.index_list_list, i);
      if (cols.empty()) continue;
      rank(qubo_.index_list[i]);
      for (const std::uint64_t c : cols) rank(c);
    }
    for (std::size_t i = 0; i < n; ++i) at(qubo_.coef_list_list, i);
  }

 private:
  const Quad& qubo_;
  const Table& binindex_index_;
  const std::vector<std::uint32_t>& rank_of_;
};

struct Pair {
  std::uint64_t key;
  float value;
};

/// One stable counting pass of `from` into `to` by digit(pair) < digits.
template <class Digit>
void counting_pass(const std::vector<Pair>& from, std::vector<Pair>& to, std::size_t digits,
                   Digit digit) {
  std::vector<std::size_t> next(digits + 1, 0);
  for (const Pair& pair : from) ++next[digit(pair) + 1];
  for (std::size_t d = 1; d <= digits; ++d) next[d] += next[d - 1];
  for (const Pair& pair : from) to[next[digit(pair)]++] = pair;
}

/// Orders the entries by key, stably, keeping only the last of equal keys.
/// Ranks are dense, so two counting passes (column rank, then row rank) sort
/// in linear time unless there are more names than entries.
void sort_keep_last(std::vector<std::uint64_t>& keys, std::vector<float>& values,
                    std::size_t rank_count) {
  std::vector<Pair> pairs(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) pairs[k] = {keys[k], values[k]};
  if (rank_count <= pairs.size()) {
    std::vector<Pair> by_column(pairs.size());
    counting_pass(pairs, by_column, rank_count,
                  [](const Pair& p) { return NamedEntries::column_rank(p.key); });
    counting_pass(by_column, pairs, rank_count,
                  [](const Pair& p) { return NamedEntries::row_rank(p.key); });
  } else {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.key < b.key; });
  }
  std::size_t kept = 0;
  for (const Pair& pair : pairs) {
    if (kept > 0 && keys[kept - 1] == pair.key) {
      values[kept - 1] = pair.value;
    } else {
      keys[kept] = pair.key;
      values[kept] = pair.value;
      ++kept;
    }
  }
  keys.resize(kept);
  values.resize(kept);
}

/// Everything the export holds at its peak, the caller's objects included,
/// for `total` entries of `n` rows named by `m` binary indices. Every phase
/// is counted as if it lasted to the end: a bound, not a profile.
Bytes export_bytes(std::uint64_t n, std::uint64_t total, std::uint64_t m,
                   const ObjectCosts& costs) {
  const Bytes ranking = vector_bytes<BinaryName>(m) * 2 + vector_bytes<std::uint32_t>(m) +
                        vector_bytes<std::pair<BinaryName, std::uint32_t>>(m);
  const Bytes entries = vector_bytes<std::size_t>(n + 1) + vector_bytes<std::uint64_t>(total) +
                        vector_bytes<float>(total);
  const Bytes sort = vector_bytes<Pair>(total) * 2 + vector_bytes<std::size_t>(m + 1);
  // Only names that some entry uses become objects.
  const std::uint64_t names = std::min(m, Bytes::of(total, 2).value());
  return ranking + entries + sort + costs.of(total, 0, names);
}

}  // namespace

NamedEntries quad_todict(const Quad& qubo, const Table& binindex_index,
                         const ObjectCosts& costs, const char* operation) {
  // A row whose lists are missing counts as empty here; gathering it fails.
  const std::size_t n = qubo.index_list.size();
  const auto& cols = qubo.index_list_list;
  const auto& coefs = qubo.coef_list_list;
  auto entries_of = [&](std::size_t i) -> std::size_t {
    return i < cols.size() && i < coefs.size() ? std::min(cols[i].size(), coefs[i].size()) : 0;
  };
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += entries_of(i);
  require_memory(operation, export_bytes(n, total, binindex_index.size(), costs));

  Ranking ranking = rank_names(binindex_index);
  const Gatherer gatherer(qubo, binindex_index, ranking);

  // Where each row's entries go.
  std::vector<std::size_t> start(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) start[i + 1] = start[i] + entries_of(i);

  NamedEntries out;
  out.keys.resize(total);
  out.values.resize(total);
  const std::size_t per_row = std::max<std::size_t>(1, total / std::max<std::size_t>(1, n));
  const std::size_t grain = std::max<std::size_t>(1, kEntriesPerTask / per_row);
  try {
    parallel_for_ranges(n, grain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i)
        gatherer.gather_row(i, start[i], start[i + 1] - start[i], out.keys.data(),
                            out.values.data());
    });
  } catch (const abi::__forced_unwind&) {
    throw;  // the thread is being ended: nothing to look for
  } catch (...) {
    // Which row's failure the pool passed on depends on scheduling; report
    // the first one instead. It is found again on the calling thread, so the
    // report on standard error names that thread.
    gatherer.throw_first_failure();
    throw;
  }

  // Forms built in row order (binary expansion, squares) arrive strictly
  // ascending already and skip the sort.
  const bool ascending =
      std::adjacent_find(out.keys.begin(), out.keys.end(),
                         [](std::uint64_t a, std::uint64_t b) { return a >= b; }) == out.keys.end();
  if (!ascending) sort_keep_last(out.keys, out.values, ranking.names.size());
  out.names = std::move(ranking.names);
  return out;
}

}  // namespace vf
