#pragma once
// The penalty of many linear inequalities over binary variables: each row
// with room gets a slack variable, laid out over binary digits as
// layout_bin lays out an integer range, and is penalised as an equality.

#include <cstdint>
#include <span>

#include "qubo/constraint_rows.hpp"
#include "qubo/layout_bin.hpp"
#include "qubo/penalty_eq.hpp"

namespace vf {

/// lower_i <= sum_j a_ij x_j <= upper_i with weights w_i, over binary x. A
/// bound of -inf (lower) or +inf (upper) means none. Coefficients and
/// bounds are read unrounded, so that values single precision does not hold
/// can be refused.
struct InequalityRows {
  RowStructure structure;
  std::span<const long double> coefs;  // a, beside structure.indices
  std::span<const long double> lower;
  std::span<const long double> upper;
  std::span<const float> weights;
  std::uint64_t slack_start;  // the binary index of the first slack digit
};

/// The penalty, and the slacks' layout: one variable per row, as
/// layout_bin gives them (index_binindptr, variable_A, variable_range), so
/// that decode_bin reads each row's slack back.
struct SlackPenalty {
  Penalty penalty;
  BinaryLayout slacks;
};

/// Row i takes values in [least, greatest], the sums of its negative and
/// of its positive coefficients. Its bounds are clipped to that interval:
/// lo = max(lower, least), hi = min(upper, greatest). Then:
/// - lower > upper, lower > greatest or upper < least: no assignment meets
///   the row; InvalidInput naming it;
/// - lower <= least and upper >= greatest: every assignment meets it; it
///   adds nothing (no slack, no entries, no constant);
/// - lo == hi: the equality row = lo, with no slack;
/// - upper < greatest: a slack s in [0, hi - lo] with row + s = upper, so s
///   is the room below the upper bound, upper - row;
/// - otherwise (only the lower bound binds): row - s = lower, s in
///   [0, greatest - lower] the room above it, row - lower.
/// The slack of range m has bit_length(m) digits with layout_bin's weights
/// 1, 2, ..., 2^(k-1), m - (2^k - 1), numbered consecutively from
/// slack_start in row order; its range in the layout is [0, m]. A row
/// without a slack gets no digits and the range [0, 0], so it decodes to 0.
///
/// The result is penalty_eq over the rows so formed (a slack's digits merged
/// into its row by binary index, with coefficients +weight, or -weight when
/// only the lower bound binds) with right-hand sides upper, lower or lo.
///
/// Fails with InvalidInput: the structure checks of check_row_structure
/// (per-row arrays lower, upper, weights); a coefficient or finite bound
/// that is not an integer, is beyond 2^62 in magnitude or is not exact in
/// single precision (a NaN bound too); a row no assignment meets; a slack
/// range beyond 2^63 or whose last digit weight single precision does not
/// hold; digits that would pass the largest index; a slack digit that is a
/// variable of some row. Then as penalty_eq.
SlackPenalty penalty_ineq(const InequalityRows& rows);

}  // namespace vf
