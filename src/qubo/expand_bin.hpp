#pragma once
// Linear rows over integer variables rewritten over their binary digits.

#include <cstdint>
#include <span>
#include <vector>

#include "core/memory_budget.hpp"
#include "qubo/constraint_rows.hpp"

namespace vf {

/// Rows over integer variables, and the variables' binary layout as
/// obj_bin reads it: x_v = R_v + sum_d A_v[d] * b[p_v + d], with
/// p_v = index_binindptr[v], A_v = variable_A[v], R_v = variable_range[v][0].
struct IntegerRows {
  RowStructure structure;
  std::span<const float> coefs;
  const std::vector<std::uint64_t>& index_binindptr;
  const std::vector<std::vector<float>>& variable_A;
  const std::vector<std::vector<float>>& variable_range;
};

/// The same rows over binary indices, and each row's constant.
struct ExpandedRows {
  std::vector<std::uint64_t> indptr;
  std::vector<std::uint64_t> indices;
  std::vector<float> coefs;
  std::vector<double> offsets;
};

/// Row i, sum_v a_v x_v, becomes sum_v sum_d (a_v * A_v[d]) b[p_v + d]
/// plus offsets[i] = sum_v a_v * R_v: each digit coefficient is the single
/// precision product obj_bin's linear part gives, and the offset is the
/// double nearest the exact sum (the plain sum when a term is infinite or
/// NaN). A row's digits are in ascending binary index (in the row's order
/// when the layout's runs ascend with the variables, as layout_bin's do), so
/// the rows feed penalty_eq and penalty_ineq as they are.
///
/// Fails with InvalidInput: the structure checks of check_row_structure; a
/// variable with no entry in index_binindptr, variable_A or variable_range
/// (or an empty variable_range[v]); a run of digits that passes the
/// largest index; two variables of a row sharing a binary index. Sized
/// once the layout is checked: MemoryShortfall before the rows are built.
ExpandedRows expand_bin(const IntegerRows& rows);

}  // namespace vf
