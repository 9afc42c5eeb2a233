#include "qubo/penalty_ineq.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/invalid_input.hpp"
#include "core/number_text.hpp"
#include "costs/costs.hpp"

namespace vf {
namespace {

constexpr long double kLargest = 0x1p62L;

[[noreturn]] void fail_row(std::size_t i, const std::string& what) {
  throw InvalidInput("row " + std::to_string(i) + ": " + what);
}

/// Why `value` is no integer single precision holds exactly, or nothing.
const char* integer_fault(long double value) {
  if (!std::isfinite(value) || value != std::trunc(value)) return "is not an integer";
  if (std::fabs(value) > kLargest) return "is beyond 2^62 in magnitude";
  if (static_cast<long double>(static_cast<float>(value)) != value)
    return "is not exact in single precision";
  return nullptr;
}

/// A bound: none when infinite (-inf below, +inf above), else an integer.
struct Bound {
  bool finite;
  std::int64_t value;
};

Bound checked_bound(std::size_t i, const char* which, long double value) {
  if (std::isinf(value)) return {false, 0};
  if (const char* fault = integer_fault(value))
    fail_row(i, std::string(which) + " bound " + show_number(value) + " " + fault);
  return {true, static_cast<std::int64_t>(value)};
}

/// The last weight m - (2^k - 1) for k = bit_length(m) - 1; m > 0.
std::uint64_t last_weight(std::uint64_t m) {
  const std::uint64_t k = std::bit_width(m) - 1;
  return m - ((std::uint64_t{1} << k) - 1);
}

/// What a row becomes: nothing, an equality, or an equality with a slack.
struct RowPlan {
  enum Kind { kDropped, kEquality, kSlack } kind = kDropped;
  float rhs = 0.0f;
  float sign = 1.0f;       // of the slack in the row
  std::uint64_t range = 0;  // of the slack
};

RowPlan plan_row(const InequalityRows& rows, std::size_t i) {
  const RowStructure& s = rows.structure;
  std::int64_t least = 0, greatest = 0;
  for (std::size_t p = s.begin(i); p < s.end(i); ++p) {
    const auto a = static_cast<std::int64_t>(rows.coefs[p]);
    if (__builtin_add_overflow(a < 0 ? least : greatest, a, a < 0 ? &least : &greatest))
      fail_row(i, "its values pass 2^63 in magnitude");
  }
  const Bound lower = checked_bound(i, "lower", rows.lower[i]);
  const Bound upper = checked_bound(i, "upper", rows.upper[i]);
  // An infinite bound is none, unless it is +inf below or -inf above.
  const bool lower_impossible = !lower.finite && rows.lower[i] > 0;
  const bool upper_impossible = !upper.finite && rows.upper[i] < 0;
  if ((lower.finite || lower_impossible) && (upper.finite || upper_impossible) &&
      (lower_impossible || upper_impossible || lower.value > upper.value))
    fail_row(i, "lower bound " + show_number(rows.lower[i]) + " is above upper bound " +
                    show_number(rows.upper[i]));
  if (lower_impossible || (lower.finite && lower.value > greatest))
    fail_row(i, "lower bound " + show_number(rows.lower[i]) + " is above " +
                    std::to_string(greatest) + ", the greatest value of the row");
  if (upper_impossible || (upper.finite && upper.value < least))
    fail_row(i, "upper bound " + show_number(rows.upper[i]) + " is below " + std::to_string(least) +
                    ", the least value of the row");
  const bool lower_binds = lower.finite && lower.value > least;
  const bool upper_binds = upper.finite && upper.value < greatest;
  RowPlan plan;
  if (!lower_binds && !upper_binds) return plan;
  const std::int64_t lo = lower_binds ? lower.value : least;
  const std::int64_t hi = upper_binds ? upper.value : greatest;
  // The right-hand side is a bound the caller gave: the one that binds, the
  // upper when both do.
  plan.rhs = static_cast<float>(upper_binds ? upper.value : lower.value);
  if (lo == hi) {
    plan.kind = RowPlan::kEquality;
    return plan;
  }
  // hi > lo: the difference fits unsigned.
  const std::uint64_t m = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  if (m > (std::uint64_t{1} << 63))
    fail_row(i, "the slack range " + std::to_string(m) + " is beyond 2^63");
  const std::uint64_t last = last_weight(m);
  if (static_cast<std::uint64_t>(static_cast<float>(last)) != last)
    fail_row(i, "the digit weight " + std::to_string(last) + " of the slack range " +
                    std::to_string(m) + " is not exact in single precision");
  plan.kind = RowPlan::kSlack;
  plan.range = m;
  plan.sign = upper_binds ? 1.0f : -1.0f;
  return plan;
}

std::vector<float> slack_weights(std::uint64_t m) {
  std::vector<float> weights;
  const int width = std::bit_width(m);
  for (int d = 0; d + 1 < width; ++d) weights.push_back(static_cast<float>(std::uint64_t{1} << d));
  if (m > 0) weights.push_back(static_cast<float>(last_weight(m)));
  return weights;
}

void check_coefficients(const InequalityRows& rows) {
  const RowStructure& s = rows.structure;
  for (std::size_t i = 0; i < s.rows(); ++i)
    for (std::size_t p = s.begin(i); p < s.end(i); ++p)
      if (const char* fault = integer_fault(rows.coefs[p]))
        fail_row(i, "coefficient " + show_number(rows.coefs[p]) + " at position " +
                        std::to_string(p) + " " + fault);
}

/// Refuses slack digits that pass the largest index or name a variable of
/// the rows.
void check_digit_numbers(const InequalityRows& rows, std::uint64_t digits) {
  if (digits == 0) return;
  const std::uint64_t first = rows.slack_start;
  if (digits - 1 > std::numeric_limits<std::uint64_t>::max() - first)
    throw InvalidInput("slack_start: the " + std::to_string(digits) + " slack digits from " +
                       std::to_string(first) + " pass the largest index 2^64 - 1");
  const std::uint64_t last = first + (digits - 1);
  const RowStructure& s = rows.structure;
  for (std::size_t i = 0; i < s.rows(); ++i)
    for (std::size_t p = s.begin(i); p < s.end(i); ++p)
      if (s.indices[p] >= first && s.indices[p] <= last)
        throw InvalidInput("slack_start: slack digit " + std::to_string(s.indices[p]) +
                           " (digits " + std::to_string(first) + " to " + std::to_string(last) +
                           ") is a variable of row " + std::to_string(i));
}

/// The equality rows: every row that counts, its slack's digits merged in.
struct FormedRows {
  std::vector<std::uint64_t> indptr{0}, indices;
  std::vector<float> coefs, rhs, weights;
};

}  // namespace

SlackPenalty penalty_ineq(const InequalityRows& rows) {
  const RowStructure& s = rows.structure;
  const std::array<PerRowArray, 3> per_row{{{"lower", rows.lower.size()},
                                            {"upper", rows.upper.size()},
                                            {"weights", rows.weights.size()}}};
  check_row_structure(s, rows.coefs.size(), per_row);
  check_coefficients(rows);
  const std::size_t n = s.rows();
  std::vector<RowPlan> plans;
  plans.reserve(n);
  std::uint64_t digits = 0, kept_rows = 0, kept_entries = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const RowPlan& plan = plans.emplace_back(plan_row(rows, i));
    digits += static_cast<std::uint64_t>(std::bit_width(plan.range));
    if (plan.kind != RowPlan::kDropped) {
      ++kept_rows;
      kept_entries +=
          s.end(i) - s.begin(i) + static_cast<std::uint64_t>(std::bit_width(plan.range));
    }
  }
  check_digit_numbers(rows, digits);
  require_memory("penalty_ineq",
                 costs::layout_bin(n, digits).bytes + vector_bytes<std::uint64_t>(kept_rows + 1) +
                     Bytes::of(kept_rows, 3 * sizeof(float)) +
                     Bytes::of(kept_entries, sizeof(std::uint64_t) + sizeof(float)));

  SlackPenalty out;
  BinaryLayout& slacks = out.slacks;
  slacks.index_binindptr.reserve(n);
  slacks.variable_A.reserve(n);
  slacks.variable_range.reserve(n);
  FormedRows formed;
  formed.indptr.reserve(kept_rows + 1);
  formed.indices.reserve(kept_entries);
  formed.coefs.reserve(kept_entries);
  formed.rhs.reserve(kept_rows);
  formed.weights.reserve(kept_rows);
  std::uint64_t next = rows.slack_start;
  for (std::size_t i = 0; i < n; ++i) {
    const RowPlan& plan = plans[i];
    const std::vector<float>& weights = slacks.variable_A.emplace_back(slack_weights(plan.range));
    slacks.index_binindptr.push_back(next);
    slacks.variable_range.push_back({0.0f, static_cast<float>(plan.range)});
    if (plan.kind == RowPlan::kDropped) continue;
    // The row's entries and its digits (consecutive, so ascending), merged.
    std::size_t p = s.begin(i);
    for (std::size_t d = 0; d < weights.size(); ++d) {
      const std::uint64_t digit = next + d;
      for (; p < s.end(i) && s.indices[p] < digit; ++p) {
        formed.indices.push_back(s.indices[p]);
        formed.coefs.push_back(static_cast<float>(rows.coefs[p]));
      }
      formed.indices.push_back(digit);
      formed.coefs.push_back(plan.sign * weights[d]);
    }
    for (; p < s.end(i); ++p) {
      formed.indices.push_back(s.indices[p]);
      formed.coefs.push_back(static_cast<float>(rows.coefs[p]));
    }
    formed.indptr.push_back(formed.indices.size());
    formed.rhs.push_back(plan.rhs);
    formed.weights.push_back(rows.weights[i]);
    next += weights.size();
  }
  out.penalty =
      penalty_eq({{formed.indptr, formed.indices}, formed.coefs, formed.rhs, formed.weights});
  return out;
}

}  // namespace vf
