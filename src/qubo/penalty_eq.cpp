#include "qubo/penalty_eq.hpp"

#include <algorithm>
#include <array>
#include <thread>
#include <cstdint>
#include <utility>
#include <vector>

#include "arith/ascending_merge.hpp"
#include "core/exact_sum.hpp"
#include "core/parallel.hpp"
#include "costs/costs.hpp"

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

  SquarePlan plan;
  plan.column_rank.resize(s.indices.size());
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

/// Builds rows of the form one at a time. Each builder has scratch of its
/// own, so builders on different threads share nothing but the plan.
class RowBuilder {
 public:
  RowBuilder(const EqualityRows& rows, const SquarePlan& plan)
      : rows_(rows), plan_(plan) {}

  /// Row r of the form, into columns() and coefs().
  void build(std::size_t r) {
    const std::size_t first = plan_.start[r], last = plan_.start[r + 1];
    if (last - first == 1) {
      copy_square_row(plan_.operands[first]);
    } else {
      for (std::size_t k = first; k < last; ++k) add_square_row(plan_.operands[k]);
      take_sum(r);
    }
  }

  std::span<const std::uint64_t> columns() const { return columns_; }
  std::span<const float> coefs() const { return coefs_; }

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
  void copy_square_row(const Operand& o) {
    const std::size_t end = rows_.structure.end(o.constraint);
    const std::size_t n = end - o.position;
    const std::uint64_t* index = rows_.structure.indices.data();
    const float* a = rows_.coefs.data();
    const auto [w, d] = factors(o.constraint);
    columns_.assign(index + o.position, index + end);
    coefs_.resize(n);
    float* out = coefs_.data();
    const float a_p = a[o.position];
    const float twice = a_p + a_p;
    out[0] = (a_p * (a_p + d)) * w;
    for (std::size_t j = 1; j < n; ++j) out[j] = (twice * a[o.position + j]) * w;
  }

  void add_term(std::size_t rank, float term) {
    switch (state_[rank]) {
      case kUntouched:
        touched_.push_back(rank);
        [[fallthrough]];
      case kCancelled:
        value_[rank] = term;
        state_[rank] = kHeld;
        break;
      case kHeld: {
        const float sum = value_[rank] + term;
        value_[rank] = sum;
        if (sum == 0.0f) state_[rank] = kCancelled;
        break;
      }
    }
  }

  void add_square_row(const Operand& o) {
    if (value_.empty()) {
      value_.resize(plan_.variables.size());
      state_.assign(plan_.variables.size(), kUntouched);
    }
    const std::size_t end = rows_.structure.end(o.constraint);
    const float* a = rows_.coefs.data();
    const std::size_t* rank = plan_.column_rank.data();
    const auto [w, d] = factors(o.constraint);
    const float a_p = a[o.position];
    const float twice = a_p + a_p;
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

/// Appends a row to the form being built: the one step that knows the
/// form's storage.
void append_row(Quad& form, std::uint64_t variable, std::span<const std::uint64_t> columns,
                std::span<const float> coefs) {
  form.index_list.push_back(variable);
  form.index_list_list.emplace_back(columns.begin(), columns.end());
  form.coef_list_list.emplace_back(coefs.begin(), coefs.end());
}

/// Row blocks above this many terms are built on the pool.
constexpr std::uint64_t kParallelWork = std::uint64_t{1} << 20;
constexpr std::size_t kBlocks = 64;

Quad build_form(const EqualityRows& rows, const SquarePlan& plan) {
  const std::size_t m = plan.variables.size();
  Quad form;
  form.index_list.reserve(m);
  form.index_list_list.reserve(m);
  form.coef_list_list.reserve(m);
  if (plan.work < kParallelWork || m < 2) {
    RowBuilder builder(rows, plan);
    for (std::size_t r = 0; r < m; ++r) {
      builder.build(r);
      append_row(form, plan.variables[r], builder.columns(), builder.coefs());
    }
    return form;
  }
  // Blocks of rows of about equal work, each built into a form of its own
  // and then appended in order.
  std::vector<std::size_t> cut{0};
  const std::uint64_t share = plan.work / kBlocks + 1;
  std::uint64_t acc = 0;
  for (std::size_t r = 0; r < m; ++r) {
    for (std::size_t k = plan.start[r]; k < plan.start[r + 1]; ++k)
      acc += rows.structure.end(plan.operands[k].constraint) - plan.operands[k].position;
    if (acc >= share) {
      cut.push_back(r + 1);
      acc = 0;
    }
  }
  if (cut.back() != m) cut.push_back(m);
  std::vector<Quad> blocks(cut.size() - 1);
  parallel_for_ranges(blocks.size(), 1, [&](std::size_t begin, std::size_t end) {
    RowBuilder builder(rows, plan);
    for (std::size_t b = begin; b < end; ++b)
      for (std::size_t r = cut[b]; r < cut[b + 1]; ++r) {
        builder.build(r);
        append_row(blocks[b], plan.variables[r], builder.columns(), builder.coefs());
      }
  });
  for (Quad& block : blocks)
    for (std::size_t k = 0; k < block.index_list.size(); ++k) {
      form.index_list.push_back(block.index_list[k]);
      form.index_list_list.push_back(std::move(block.index_list_list[k]));
      form.coef_list_list.push_back(std::move(block.coef_list_list[k]));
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

Penalty penalty_eq(const EqualityRows& rows) {
  check_equality_rows(rows);
  const std::vector<std::size_t> counting = counting_rows(rows);
  const std::uint64_t entries = rows.structure.indices.size();
  require_memory("penalty_eq", plan_bytes(entries, counting.size()));
  const SquarePlan plan = plan_square(rows, counting);
  const std::uint64_t m = plan.variables.size();
  // The form, the plan, and one builder per thread at most.
  const std::uint64_t builders =
      plan.work < kParallelWork ? 1 : std::max(1u, std::thread::hardware_concurrency());
  require_memory("penalty_eq", costs::quad_bytes(m, plan.entry_bound) +
                                   plan_bytes(entries, counting.size()) +
                                   builder_bytes(m) * builders);
  Penalty out;
  out.form = build_form(rows, plan);
  out.constant = penalty_constant(rows);
  return out;
}

}  // namespace vf
