#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/lin.hpp"
#include "core/need.hpp"
#include "core/quad.hpp"

namespace vf {

/// Rewrites the objective quad + lin over integer variables as a Quad over
/// binary indices, where variable v stands for
///   x_v = variable_range[v][0] + sum_d variable_A[v][d] * b[index_binindptr[v] + d].
/// Constant terms are dropped.
///
/// One forward walk over the rows of `quad` and the entries of `lin` (both
/// expected ascending; only their heads are compared, nothing is sorted).
/// Each visited variable gets one run of result rows, one per digit, in
/// visiting order; each result row starts with its own binary index.
///  - A diagonal entry q x_r x_r folds (q a_d)(a_d + (R + R)) onto digit d's
///    first column (after L a_d when a lin entry joins the row) and puts the
///    digit pairs ((q + q) a_d) a_e, e > d, right after it.
///  - An off-diagonal entry q x_r x_c stays on r's rows: digit d of r gains
///    the columns of c's digits with (q a_{r,d}) a_{c,e}, one block per
///    distinct c in stored order (a repeated column is summed into its
///    block). Its offset terms land on first columns: (q R_c) a_{r,d} on r's
///    digits, (q R_r) a_{c,e} on c's digits wherever c's rows are, also when
///    they were emitted earlier or come later.
///  - Variables met only as columns (no row, no lin entry) get their runs
///    after the walk, in ascending variable order, each row holding only its
///    first column.
/// So in the expected form (ascending, no repeats, disjoint binary runs)
/// every binary index has at most one row and no (row, column) pair occurs
/// twice: an export that overwrites equal keys loses nothing.
///
/// Fails with the index-out-of-range failure for a variable beyond
/// index_binindptr, variable_A or (where its offset is read) variable_range,
/// an empty variable_range[v] that is read, a quad with fewer column or
/// coefficient rows than rows, a coefficient row shorter than its column row,
/// and a lin with fewer coefficients than indices.
///
/// Sized first by a pass over the inputs' lengths, which gives a bound of
/// the result and the walk's working lists: fails with MemoryShortfall
/// before anything is allocated when that does not fit. Inputs that the walk
/// would fail on are not sized; the walk then fails as described.
Quad obj_bin(const Quad& quad, const Lin& lin, const std::vector<std::uint64_t>& index_binindptr,
             const std::vector<std::vector<float>>& variable_A,
             const std::vector<std::vector<float>>& variable_range);

/// What the walk of obj_bin keeps for each variable number.
inline constexpr std::uint64_t kVariableStateBytes = 4 * sizeof(std::size_t);

/// obj_bin, from one pass over the rows of `quad` and the entries of `lin`
/// that reads sizes only. A bound: each variable's run is counted wherever
/// it may come from, and unsorted columns as if their rows regrew. Nothing
/// when the inputs are out of form in a way the walk fails on: the walk then
/// fails as it would without the check.
std::optional<Need> obj_bin_need(const Quad& quad, const Lin& lin,
                                 const std::vector<std::uint64_t>& index_binindptr,
                                 const std::vector<std::vector<float>>& variable_A,
                                 const std::vector<std::vector<float>>& variable_range);

}  // namespace vf
