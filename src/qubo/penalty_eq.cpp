#include "qubo/penalty_eq.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "arith/ascending_merge.hpp"
#include "core/exact_sum.hpp"
#include "core/float_ops.hpp"
#include "core/parallel.hpp"
#include "core/need.hpp"

namespace vf {
namespace {

/// A row of the constraints that holds a variable, from that variable on.
struct Operand {
  std::size_t constraint;
  std::size_t position;  // of the variable, in indices
};

/// Which constraints reach which rows of the form. Variables are numbered
/// by rank (ascending); row r of the form belongs to variables[r], and its
/// operands are operands[start[r] .. start[r+1]), in constraint order.
struct SquarePlan {
  std::vector<std::uint64_t> variables;
  std::vector<std::size_t> start;
  std::vector<Operand> operands;
  std::vector<std::size_t> column_rank;  // per position in indices (rows that count)
  std::uint64_t entry_bound = 0;         // entries of the form, at most
  std::uint64_t work = 0;                // terms the rows add up
};

/// The rows that change the sum: as add_quad_list, the first row with
/// entries whatever its weight, then rows with entries and a weight that
/// is not zero.
std::vector<std::size_t> counting_rows(const EqualityRows& rows) {
  std::vector<std::size_t> out;
  const RowStructure& s = rows.structure;
  for (std::size_t i = 0; i < s.rows(); ++i) {
    if (s.begin(i) == s.end(i)) continue;
    if (out.empty() || rows.weights[i] != 0.0f) out.push_back(i);
  }
  return out;
}

/// Scratch bytes of the plan for `entries` entries of the constraints.
Bytes plan_bytes(std::uint64_t entries, std::uint64_t constraints) {
  return vector_bytes<std::uint64_t>(entries) + vector_bytes<std::size_t>(entries + 1) +
         vector_bytes<Operand>(entries) + vector_bytes<std::size_t>(entries) +
         Bytes::of(constraints, sizeof(std::size_t) + sizeof(std::span<const std::uint64_t>) +
                                    AscendingMerge::kBytesPerList);
}

SquarePlan plan_square(const EqualityRows& rows, std::span<const std::size_t> counting) {
  const RowStructure& s = rows.structure;
  std::vector<std::span<const std::uint64_t>> lists;
  lists.reserve(counting.size());
  for (std::size_t c : counting)
    lists.push_back(s.indices.subspan(s.begin(c), s.end(c) - s.begin(c)));

  std::size_t total = 0;
  for (const auto& list : lists) total += list.size();
  SquarePlan plan;
  plan.column_rank.resize(s.indices.size());
  plan.variables.reserve(total);
  plan.start.reserve(total + 1);
  plan.operands.reserve(total);
  for (AscendingMerge merge(lists); !merge.done(); merge.next()) {
    const std::uint64_t key = merge.key();
    if (plan.variables.empty() || key != plan.variables.back()) {
      plan.variables.push_back(key);
      plan.start.push_back(plan.operands.size());
    }
    const std::size_t c = counting[merge.list()];
    const std::size_t position = s.begin(c) + merge.position();
    plan.operands.push_back({c, position});
    plan.column_rank[position] = plan.variables.size() - 1;
  }
  plan.start.push_back(plan.operands.size());

  // A row's entries: the columns its operands reach, no more than the
  // variables from its own on.
  const std::size_t m = plan.variables.size();
  for (std::size_t r = 0; r < m; ++r) {
    std::uint64_t reach = 0;
    for (std::size_t k = plan.start[r]; k < plan.start[r + 1]; ++k)
      reach += s.end(plan.operands[k].constraint) - plan.operands[k].position;
    plan.work += reach;
    plan.entry_bound += std::min<std::uint64_t>(reach, m - r);
  }
  return plan;
}

/// Appends a row of `variable` to the form being built, its coefficients
/// written by fill(out) into room for one per column: the one step that
/// knows the form's storage.
template <class Fill>
void append_row(Quad& form, std::uint64_t variable, std::span<const std::uint64_t> columns,
                Fill&& fill) {
  form.index_list.push_back(variable);
  form.index_list_list.push_row(columns);
  fill(form.coef_list_list.add_row(columns.size()).data());
}

/// Builds rows of the form one at a time. Each builder has scratch of its
/// own, so builders on different threads share nothing but the plan.
class RowBuilder {
 public:
  RowBuilder(const EqualityRows& rows, const SquarePlan& plan)
      : rows_(rows), plan_(plan) {}

  /// Appends row r of the form to `form`.
  void build(std::size_t r, Quad& form) {
    const std::size_t first = plan_.start[r], last = plan_.start[r + 1];
    if (last - first == 1) {
      copy_square_row(plan_.operands[first], form);
    } else {
      for (std::size_t k = first; k < last; ++k) add_square_row(plan_.operands[k], k == first);
      take_sum(r);
      append_row(form, plan_.variables[r], columns_, [&](float* out) {
        std::copy(coefs_.begin(), coefs_.end(), out);
      });
    }
  }

 private:
  enum State : std::uint8_t { kUntouched, kHeld, kCancelled };

  /// The weight, and d = c + c for c = -b, as pow_cond_bin forms them.
  struct Factors {
    float weight, d;
  };
  Factors factors(std::size_t c) const {
    const float minus_b = -rows_.rhs[c];
    return {rows_.weights[c], minus_b + minus_b};
  }

  /// Row p of pow_cond_bin(constraint, -b), scaled by the weight: the one
  /// operand of the form's row, so the sum is this row as it stands.
  void copy_square_row(const Operand& o, Quad& form) const {
    const std::size_t end = rows_.structure.end(o.constraint);
    const std::size_t n = end - o.position;
    const float* a = rows_.coefs.data() + o.position;
    // Plain copies: clang 14 lets no lambda capture a structured binding.
    const auto [weight, diagonal_shift] = factors(o.constraint);
    const float w = weight, d = diagonal_shift;
    const float a_p = a[0];
    const float twice = a_p + a_p;
    append_row(form, rows_.structure.indices[o.position],
               rows_.structure.indices.subspan(o.position, n), [&](float* out) {
                 out[0] = (a_p * (a_p + d)) * w;
                 for (std::size_t j = 1; j < n; ++j) out[j] = (twice * a[j]) * w;
               });
  }

  void add_term(std::size_t rank, float term) {
    State& state = state_[rank];
    if (state == kHeld) [[likely]] {
      // The running sum first, as add_quad_list's fold: its NaN stays.
      const float sum = sum_first_nan(value_[rank], term);
      value_[rank] = sum;
      state = sum == 0.0f ? kCancelled : kHeld;
      return;
    }
    if (state == kUntouched) touched_.push_back(rank);
    value_[rank] = term;
    state = kHeld;
  }

  /// Adds row p of pow_cond_bin(constraint, -b), scaled by the weight, to
  /// the sums. The row's first operand meets no sum: its terms stand.
  void add_square_row(const Operand& o, bool first) {
    if (value_.empty()) {
      // Sized once, to what builder_bytes counts: a row reaches at most
      // every variable.
      const std::size_t m = plan_.variables.size();
      value_.resize(m);
      state_.assign(m, kUntouched);
      touched_.reserve(m);
      columns_.reserve(m);
      coefs_.reserve(m);
    }
    const std::size_t end = rows_.structure.end(o.constraint);
    const float* a = rows_.coefs.data();
    const std::size_t* rank = plan_.column_rank.data();
    const auto [w, d] = factors(o.constraint);
    const float a_p = a[o.position];
    const float twice = a_p + a_p;
    if (first) {
      // Ranks within a row are distinct: each is untouched so far.
      auto stand = [&](std::size_t k, float term) {
        value_[k] = term;
        state_[k] = kHeld;
        touched_.push_back(k);
      };
      stand(rank[o.position], (a_p * (a_p + d)) * w);
      for (std::size_t j = o.position + 1; j < end; ++j) stand(rank[j], (twice * a[j]) * w);
      return;
    }
    add_term(rank[o.position], (a_p * (a_p + d)) * w);
    for (std::size_t j = o.position + 1; j < end; ++j) add_term(rank[j], (twice * a[j]) * w);
  }

  /// The held sums of row r, in column order; clears the scratch.
  void take_sum(std::size_t r) {
    columns_.clear();
    coefs_.clear();
    auto emit = [&](std::size_t rank) {
      if (state_[rank] == kHeld) {
        columns_.push_back(plan_.variables[rank]);
        coefs_.push_back(value_[rank]);
      }
      state_[rank] = kUntouched;
    };
    // Every column lies at or after the row's own rank. Walking that span is
    // cheaper than sorting when the row reaches most of it.
    const std::size_t last = *std::max_element(touched_.begin(), touched_.end());
    if (last - r + 1 <= 8 * touched_.size()) {
      for (std::size_t rank = r; rank <= last; ++rank)
        if (state_[rank] != kUntouched) emit(rank);
    } else {
      std::sort(touched_.begin(), touched_.end());
      for (std::size_t rank : touched_) emit(rank);
    }
    touched_.clear();
  }

  const EqualityRows& rows_;
  const SquarePlan& plan_;
  std::vector<float> value_;  // by column rank
  std::vector<State> state_;
  std::vector<std::size_t> touched_;
  std::vector<std::uint64_t> columns_;
  std::vector<float> coefs_;
};

/// Scratch of one builder: the sums by rank and the row being built.
Bytes builder_bytes(std::uint64_t variables) {
  return Bytes::of(variables, sizeof(float) + 1 + sizeof(std::size_t) + sizeof(std::uint64_t) +
                                  sizeof(float));
}

/// Row blocks above this many terms are built on the pool.
constexpr std::uint64_t kParallelWork = std::uint64_t{1} << 20;
constexpr std::size_t kBlocks = 64;

/// Whether the rows are built in blocks on the pool: when they add up
/// enough terms to pay for it.
bool builds_in_blocks(const SquarePlan& plan) {
  return plan.work >= kParallelWork && plan.variables.size() >= 2;
}

/// The entries row r of the form can hold at most.
std::uint64_t row_bound(const EqualityRows& rows, const SquarePlan& plan, std::size_t r) {
  std::uint64_t reach = 0;
  for (std::size_t k = plan.start[r]; k < plan.start[r + 1]; ++k)
    reach += rows.structure.end(plan.operands[k].constraint) - plan.operands[k].position;
  return std::min<std::uint64_t>(reach, plan.variables.size() - r);
}

Quad build_form(const EqualityRows& rows, const SquarePlan& plan) {
  const std::size_t m = plan.variables.size();
  Quad form;
  if (!builds_in_blocks(plan)) {
    // Sized by a bound, then trimmed (most entries may have cancelled):
    // below kParallelWork terms, the copy is small.
    form.reserve(m, plan.entry_bound);
    RowBuilder builder(rows, plan);
    for (std::size_t r = 0; r < m; ++r) builder.build(r, form);
    form.shrink_spare();
    return form;
  }
  // Blocks of rows of about equal work, each built into a form of its own
  // and then appended in order.
  std::vector<std::size_t> cut{0};
  std::vector<std::uint64_t> block_bound{0};
  const std::uint64_t share = plan.work / kBlocks + 1;
  std::uint64_t acc = 0;
  for (std::size_t r = 0; r < m; ++r) {
    for (std::size_t k = plan.start[r]; k < plan.start[r + 1]; ++k)
      acc += rows.structure.end(plan.operands[k].constraint) - plan.operands[k].position;
    block_bound.back() += row_bound(rows, plan, r);
    if (acc >= share || r + 1 == m) {
      cut.push_back(r + 1);
      block_bound.push_back(0);
      acc = 0;
    }
  }
  std::vector<Quad> blocks(cut.size() - 1);
  parallel_for_ranges(blocks.size(), 1, [&](std::size_t begin, std::size_t end) {
    RowBuilder builder(rows, plan);
    for (std::size_t b = begin; b < end; ++b) {
      blocks[b].reserve(cut[b + 1] - cut[b], block_bound[b]);
      for (std::size_t r = cut[b]; r < cut[b + 1]; ++r) builder.build(r, blocks[b]);
    }
  });
  // Joined into room for exactly what the blocks hold.
  std::size_t entries = 0;
  for (const Quad& block : blocks) entries += block.index_list_list.entries();
  form.reserve(m, entries);
  for (Quad& block : blocks) {
    for (std::size_t k = 0; k < block.rows(); ++k)
      form.push_row(block.index_list[k], block.columns(k), block.coefs(k));
    block = Quad{};
  }
  return form;
}

double penalty_constant(const EqualityRows& rows) {
  ExactSum sum;
  for (std::size_t i = 0; i < rows.rhs.size(); ++i) {
    const double b = rows.rhs[i];
    // Two floats' product is exact in double.
    add_product(sum, static_cast<double>(rows.weights[i]) * b, b);
  }
  return sum.total();
}

}  // namespace

void check_equality_rows(const EqualityRows& rows) {
  const std::array<PerRowArray, 2> per_row{{{"rhs", rows.rhs.size()},
                                            {"weights", rows.weights.size()}}};
  check_row_structure(rows.structure, rows.coefs.size(), per_row);
}

Penalty penalty_eq(const EqualityRows& rows, const char* operation) {
  check_equality_rows(rows);
  const std::vector<std::size_t> counting = counting_rows(rows);
  // The plan is the size of the input: checked on its own only when large
  // enough to matter, then counted again with the form it sizes.
  const Bytes plan_need = plan_bytes(rows.structure.indices.size(), counting.size());
  if (plan_need.value() >= kUnmeasuredBytes) require_memory(operation, plan_need);
  const SquarePlan plan = plan_square(rows, counting);
  const std::uint64_t m = plan.variables.size();
  // Built in blocks, the rows are held twice until the blocks are joined.
  const bool in_blocks = builds_in_blocks(plan);
  // One builder per thread of the map, at most one per block.
  const std::uint64_t builders =
      in_blocks ? std::min<std::uint64_t>({map_threads(), kBlocks, m}) : 1;
  require_memory(operation, plan_need +
                                quad_bytes(m, plan.entry_bound) * (in_blocks ? 2 : 1) +
                                builder_bytes(m) * builders);
  Penalty out;
  out.form = build_form(rows, plan);
  out.constant = penalty_constant(rows);
  return out;
}

}  // namespace vf
