#include "qubo/todict.hpp"

#include "arith/form_check.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/failure.hpp"
#include "platform/forced_unwind.hpp"
#include "core/memory_budget.hpp"
#include "core/parallel.hpp"
#include "core/shared_flag.hpp"
#include "qubo/key_runs.hpp"
#include "qubo/name_ranking.hpp"

namespace vf {
namespace {

// Entries per unit of pool work; below this much in total the rows are
// gathered on the calling thread.
constexpr std::size_t kEntriesPerTask = std::size_t{1} << 14;

/// Sets flag[rank]; rows on several pool threads mark the same names.
void mark(std::uint8_t* flags, std::uint32_t rank) noexcept { set_shared_flag(flags[rank]); }

class Gatherer {
 public:
  Gatherer(const Quad& qubo, const NameTable& names, const NameRanking& ranking,
           std::uint8_t* used)
      : qubo_(qubo), names_(names), rank_of_(ranking.rank_of), used_(used) {}

  /// The rank of binary index b's name, or the failure of looking it up.
  std::uint32_t rank(std::uint64_t b) const {
    if (b < rank_of_.size() && rank_of_[b] != kUnnamed) [[likely]]
      return rank_of_[b];
    names_.fail_unnamed(b);  // every name has a rank
  }

  /// The rank of row i's name when it has columns (and so is looked up),
  /// else kUnnamed.
  std::uint32_t row_rank(std::size_t i) const {
    const auto& cols = at(qubo_.index_list_list, i);
    return cols.empty() ? kUnnamed : rank(qubo_.index_list[i]);
  }

  /// Writes row i's keys and coefficients from position `start` on, `count`
  /// of them (the shorter of its column and coefficient lists). All of its
  /// columns are looked up, paired or not. Returns whether its keys strictly
  /// ascend.
  bool gather_row(std::size_t i, std::uint32_t row_rank, std::size_t start, std::size_t count,
                  std::uint64_t* keys, float* values) const {
    const auto& cols = at(qubo_.index_list_list, i);
    const auto& coefs = at(qubo_.coef_list_list, i);
    if (cols.empty()) return true;
    const std::uint64_t row = std::uint64_t{row_rank} << 32;
    std::uint64_t* out = keys + start;
    bool ascending = true;
    if (count > 0) {
      std::uint64_t previous = row | rank(cols[0]);
      out[0] = previous;
      for (std::size_t k = 1; k < count; ++k) {
        const std::uint64_t key = row | rank(cols[k]);
        ascending &= key > previous;
        previous = key;
        out[k] = key;
      }
      std::memcpy(values + start, coefs.data(), count * sizeof(float));
    }
    for (std::size_t k = count; k < cols.size(); ++k) rank(cols[k]);
    if (used_ != nullptr && count > 0) {
      mark(used_, row_rank);
      for (std::size_t k = 0; k < count; ++k) mark(used_, NamedEntries::column_rank(out[k]));
    }
    return ascending;
  }

  /// Whether row i's first `count` columns hold one with the row's own name,
  /// found by bisection as if the columns' ranks ascended (as they do in
  /// forms built in row order); gather_row_split checks the guess.
  bool predicts_diagonal(std::size_t i, std::uint32_t row_rank, std::size_t count) const {
    const auto& cols = at(qubo_.index_list_list, i);
    // Squares and expansions put the diagonal first in its row.
    if (rank(cols[0]) == row_rank) return true;
    std::size_t low = 0, high = count;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (rank(cols[middle]) < row_rank)
        low = middle + 1;
      else
        high = middle;
    }
    return low < count && rank(cols[low]) == row_rank;
  }

  struct SplitRow {
    bool ascending;     // the entries written strictly ascend
    bool as_predicted;  // the row held count - slots diagonal entries
    float diagonal;     // the coefficient of the (last) diagonal entry
  };

  /// gather_row without the row's diagonal entries (the row's own name
  /// twice): writes the other entries, `slots` of them at most, from
  /// `start` on, and says whether the row held exactly count - slots
  /// diagonal entries, so that the others filled their slots exactly.
  SplitRow gather_row_split(std::size_t i, std::uint32_t row_rank, std::size_t start,
                            std::size_t count, std::size_t slots, std::uint64_t* keys,
                            float* values) const {
    const auto& cols = at(qubo_.index_list_list, i);
    const auto& coefs = at(qubo_.coef_list_list, i);
    SplitRow out{true, count == slots, 0.0f};
    if (cols.empty()) return out;
    const std::uint64_t row = std::uint64_t{row_rank} << 32;
    std::size_t written = 0, diagonals = 0;
    std::uint64_t previous = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t column = rank(cols[k]);
      if (used_ != nullptr) mark(used_, column);
      if (column == row_rank) {
        ++diagonals;
        out.diagonal = coefs[k];
        continue;
      }
      if (written == slots) continue;  // more than predicted: reported below
      const std::uint64_t key = row | column;
      out.ascending &= written == 0 || key > previous;
      previous = key;
      keys[start + written] = key;
      values[start + written] = coefs[k];
      ++written;
    }
    for (std::size_t k = count; k < cols.size(); ++k) rank(cols[k]);
    if (used_ != nullptr && count > 0) mark(used_, row_rank);
    out.as_predicted = diagonals == count - slots;
    return out;
  }

  /// Throws the first failure in the order keys-of-every-row, then
  /// coefficients-of-every-row; returns if there is none.
  void throw_first_failure() const {
    const std::size_t n = qubo_.index_list.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (form_name_ != nullptr && i >= qubo_.index_list_list.size())
        fail_table_rows(form_name_, "index_list_list", qubo_.index_list_list.size(), n);
      const auto& cols = at(qubo_.index_list_list, i);
      if (cols.empty()) continue;
      rank(qubo_.index_list[i]);
      for (const std::uint64_t c : cols) rank(c);
    }
    if (form_name_ != nullptr && qubo_.coef_list_list.size() < n)
      fail_table_rows(form_name_, "coef_list_list", qubo_.coef_list_list.size(), n);
    for (std::size_t i = 0; i < n; ++i) at(qubo_.coef_list_list, i);
  }

  /// Names the form in the failures of missing lists (ExportCheck).
  void name_form(const char* form_name) { form_name_ = form_name; }

 private:
  const Quad& qubo_;
  const NameTable& names_;
  const std::vector<std::uint32_t>& rank_of_;
  std::uint8_t* used_;
  const char* form_name_ = nullptr;
};

/// Where each row's entries go. Rows are laid out in the order of their
/// names' ranks, rows of one name in row order, so that only the entries of
/// one row name (a run) can be out of order among themselves.
class Layout {
 public:
  explicit Layout(const Quad& qubo) : qubo_(qubo), n_(qubo.index_list.size()) {}

  /// Row i's paired entries: the shorter of its column and coefficient
  /// lists. A row whose lists are missing counts as empty here; gathering it
  /// fails.
  std::size_t entries_of(std::size_t i) const {
    const auto& cols = qubo_.index_list_list;
    const auto& coefs = qubo_.coef_list_list;
    return i < cols.size() && i < coefs.size() ? std::min(cols[i].size(), coefs[i].size()) : 0;
  }

  /// Row i's slots: its entries, less the diagonal entry predicted when
  /// the diagonal is split off.
  std::size_t slots_of(std::size_t i) const {
    return entries_of(i) - (split_ ? predicted_[i] : 0);
  }

  /// Looks up every row's rank (which may fail) and places the rows; with
  /// `split`, each row's diagonal entry is predicted and given no slot. One
  /// pass over the rows when they come in the order of their names (as they
  /// usually do); otherwise they are then placed by rank, stably. Every
  /// per-row figure is written here or by the gathering, none zeroed first.
  void place(const Gatherer& gatherer, bool split) {
    split_ = split;
    order_.clear();
    row_rank_.resize(n_);
    start_.resize(n_);
    ascending_.resize(n_);
    predicted_.resize(split ? n_ : 0);
    diagonal_.resize(split ? n_ : 0);
    bool rows_in_order = true;
    std::uint32_t last = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      const std::uint32_t rank = gatherer.row_rank(i);
      const std::size_t entries = entries_of(i);
      row_rank_[i] = rank;
      std::size_t slots = entries;
      if (split) {
        const bool diagonal = entries > 0 && gatherer.predicts_diagonal(i, rank, entries);
        predicted_[i] = diagonal;
        slots -= diagonal;
      }
      start_[i] = next;
      next += slots;
      if (entries == 0) continue;
      rows_in_order = rows_in_order && rank >= last;
      last = rank;
    }
    if (!rows_in_order) {
      for (std::size_t i = 0; i < n_; ++i)
        if (entries_of(i) > 0) order_.push_back(i);
      std::stable_sort(order_.begin(), order_.end(),
                       [&](std::size_t a, std::size_t b) { return row_rank_[a] < row_rank_[b]; });
      next = 0;
      for (const std::size_t i : order_) {
        start_[i] = next;
        next += slots_of(i);
      }
    }
    mispredicted_.store(false);
  }

  /// Gathers every row on the pool.
  void gather(const Gatherer& gatherer, std::uint64_t* keys, float* values, std::size_t total) {
    const std::size_t per_row = std::max<std::size_t>(1, total / std::max<std::size_t>(1, n_));
    const std::size_t grain = std::max<std::size_t>(1, kEntriesPerTask / per_row);
    parallel_for_ranges(n_, grain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        if (!split_) {
          ascending_[i] =
              gatherer.gather_row(i, row_rank_[i], start_[i], entries_of(i), keys, values);
          continue;
        }
        const auto row = gatherer.gather_row_split(i, row_rank_[i], start_[i], entries_of(i),
                                                   slots_of(i), keys, values);
        ascending_[i] = row.ascending;
        diagonal_[i] = row.diagonal;
        if (!row.as_predicted) mispredicted_.store(true, std::memory_order_relaxed);
      }
    });
  }

  /// Whether the split gathering holds: every row's diagonal as predicted,
  /// every run in order and no name with two diagonal entries. Then sets
  /// diagonal[rank] to each name's diagonal coefficient (0.0 without one)
  /// and returns the number of entries gathered.
  std::optional<std::size_t> split_diagonal(const std::uint64_t* keys, std::size_t rank_count,
                                            std::vector<float>& diagonal) const {
    if (mispredicted_.load()) return std::nullopt;
    bool ordered = true;
    for_each_run(keys, [&](std::size_t, std::size_t, bool run_ordered) { ordered &= run_ordered; });
    if (!ordered) return std::nullopt;
    diagonal.assign(rank_count, 0.0f);
    std::uint32_t last_rank = kUnnamed;
    bool repeated = false;
    std::size_t kept = 0;
    for_each_placed([&](std::size_t i) {
      kept += slots_of(i);
      if (predicted_[i] == 0) return;
      repeated |= row_rank_[i] == last_rank;
      last_rank = row_rank_[i];
      diagonal[row_rank_[i]] = diagonal_[i];
    });
    if (repeated) return std::nullopt;
    return kept;
  }

  /// Calls visit(begin, end, ordered) for each run of gathered entries, in
  /// layout order: the entries of consecutive rows that share a name, and
  /// whether their keys strictly ascend.
  template <class Visit>
  void for_each_run(const std::uint64_t* keys, Visit&& visit) const {
    std::size_t run_begin = 0, run_end = 0;
    std::uint32_t run_rank = kUnnamed;
    bool run_ordered = true;
    for_each_placed([&](std::size_t i) {
      const std::size_t begin = start_[i];
      const std::size_t count = slots_of(i);
      if (count == 0) return;  // only a split-off diagonal
      if (run_end > run_begin && row_rank_[i] == run_rank) {
        run_ordered = run_ordered && ascending_[i] && keys[run_end - 1] < keys[begin];
        run_end = begin + count;
        return;
      }
      if (run_end > run_begin) visit(run_begin, run_end, run_ordered);
      run_begin = begin;
      run_end = begin + count;
      run_rank = row_rank_[i];
      run_ordered = ascending_[i];
    });
    if (run_end > run_begin) visit(run_begin, run_end, run_ordered);
  }

 private:
  /// Calls f(i) for each row with entries, in layout order.
  template <class F>
  void for_each_placed(F&& f) const {
    if (order_.empty()) {
      for (std::size_t i = 0; i < n_; ++i)
        if (entries_of(i) > 0) f(i);
    } else {
      for (const std::size_t i : order_) f(i);
    }
  }

  const Quad& qubo_;
  std::size_t n_;
  UninitializedVector<std::uint32_t> row_rank_;  // kUnnamed for a row without columns
  UninitializedVector<std::size_t> start_;
  std::vector<std::size_t> order_;  // rows with entries by rank; empty when in row order
  UninitializedVector<std::uint8_t> ascending_;  // whether each row's keys strictly ascend
  bool split_ = false;
  UninitializedVector<std::uint8_t> predicted_;  // per row, when split: 1 if it has a diagonal entry
  UninitializedVector<float> diagonal_;          // per row, when split: that entry's coefficient
  std::atomic<bool> mispredicted_{false};
};

/// Sorts and sums every run that is out of order and closes the gaps the
/// sums leave; returns the number of entries kept.
std::size_t sum_unordered_runs(const Layout& layout, NamedEntries& out) {
  std::size_t kept = 0;
  layout.for_each_run(out.keys.data(), [&](std::size_t begin, std::size_t end, bool ordered) {
    const std::size_t count =
        ordered ? end - begin : sum_run(&out.keys[begin], &out.values[begin], end - begin);
    if (kept != begin) {
      std::memmove(&out.keys[kept], &out.keys[begin], count * sizeof(std::uint64_t));
      std::memmove(&out.values[kept], &out.values[begin], count * sizeof(float));
    }
    kept += count;
  });
  return kept;
}

}  // namespace

NamedEntries gather_named_entries(const Quad& qubo, const NameTable& names,
                                  ExportCheck check, std::vector<std::uint8_t>* used_names,
                                  std::vector<float>* diagonal) {
  Layout layout(qubo);
  const ExportShape shape = export_shape(qubo, names.size());
  const std::size_t total = shape.entries;
  require_memory(check.operation, export_entries_need(shape),
                 check.objects ? check.objects(shape) : Bytes{});

  NameRanking ranking = rank_names(names);
  std::vector<std::uint8_t> used;
  if (used_names != nullptr) used.assign(ranking.names.size(), 0);
  Gatherer gatherer(qubo, names, ranking, used_names ? used.data() : nullptr);
  gatherer.name_form(check.form_name);

  NamedEntries out;
  std::optional<std::size_t> split;
  try {
    out.keys.resize(total);
    out.values.resize(total);
    // The diagonal is split off while gathering when the rows are in form;
    // otherwise everything is gathered again whole, summed, and split after.
    layout.place(gatherer, diagonal != nullptr);
    layout.gather(gatherer, out.keys.data(), out.values.data(), total);
    if (diagonal != nullptr) {
      split = layout.split_diagonal(out.keys.data(), ranking.names.size(), *diagonal);
      if (!split) {
        layout.place(gatherer, false);
        layout.gather(gatherer, out.keys.data(), out.values.data(), total);
      }
    }
  } catch (const vf::ForcedUnwind&) {
    throw;  // the thread is being ended: nothing to look for
  } catch (...) {
    // Which row's failure the pool passed on depends on scheduling; report
    // the first one instead. It is found again on the calling thread, so the
    // report on standard error names that thread.
    gatherer.throw_first_failure();
    throw;
  }

  out.names = std::move(ranking.names);
  if (used_names != nullptr) *used_names = std::move(used);
  if (split) {
    out.keys.resize(*split);
    out.values.resize(*split);
    return out;
  }

  // Forms built in row order (binary expansions, squares) have every run in
  // order and are done here.
  std::size_t largest_unordered = 0;
  layout.for_each_run(out.keys.data(), [&](std::size_t begin, std::size_t end, bool ordered) {
    if (!ordered) largest_unordered = std::max(largest_unordered, end - begin);
  });
  if (largest_unordered > 0) {
    require_memory(check.operation, export_sort_need(largest_unordered));
    const std::size_t kept = sum_unordered_runs(layout, out);
    out.keys.resize(kept);
    out.values.resize(kept);
  }
  if (diagonal != nullptr) take_out_diagonal(out, *diagonal);
  return out;
}

}  // namespace vf
