#pragma once
#include <cstdint>
#include <vector>

namespace vf {

/// A sparse quadratic form kept by rows: the sum over r and j of
/// coef_list_list[r][j] * x[index_list[r]] * x[index_list_list[r][j]].
///
/// Expected by the operations: index_list strictly ascending; one column
/// list and one coefficient list per row; within a row, columns strictly
/// ascending and as many coefficients as columns. Forms built by squares and
/// products hold each pair once, on the row of the smaller variable, with a
/// square term first in its row. Enforced: nothing; each operation states
/// what it does with contents out of form.
struct Quad {
  std::vector<std::uint64_t> index_list;
  std::vector<std::vector<std::uint64_t>> index_list_list;
  std::vector<std::vector<float>> coef_list_list;
};

}  // namespace vf
