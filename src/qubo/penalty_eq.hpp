#pragma once
// The penalty of many linear equalities over binary variables, summed in
// one pass over the constraints' rows.

#include <span>

#include "core/memory_budget.hpp"
#include "core/quad.hpp"
#include "qubo/constraint_rows.hpp"

namespace vf {

/// Equalities sum_j a_ij x_j = b_i with weights w_i, over binary x.
struct EqualityRows {
  RowStructure structure;
  std::span<const float> coefs;    // a, beside structure.indices
  std::span<const float> rhs;      // b, one per row
  std::span<const float> weights;  // w, one per row
};

/// A form over binary variables and the constant it leaves out.
struct Penalty {
  Quad form;
  double constant = 0.0;
};

/// sum_i w_i (sum_j a_ij x_j - b_i)^2 with x*x = x: the form, equal bit for
/// bit to add_quad_list over pow_cond_bin(row_i, -b_i) with weights w_i,
/// and the constant sum_i w_i b_i^2 as the double nearest the exact value
/// (over every row, empty ones included; an infinite or NaN term makes it
/// the plain sum).
///
/// What the sum's fold makes of the rows: an empty row adds no entries;
/// the first row with entries is taken whatever its weight; after it, rows
/// of weight zero add nothing. Per entry, the rows' terms are taken in row
/// order: the first stands as it is (a zero included), each later one is
/// added in single precision, and a sum that is exactly zero leaves the row
/// until a later term brings it back. Every variable of a row that counts
/// heads a row of the form, even when all its entries cancelled.
///
/// Fails with InvalidInput (check_row_structure) when the rows are out of
/// form; then with MemoryShortfall before the form is allocated when it
/// does not fit (a bound: each row counted with every column it can reach).
Penalty penalty_eq(const EqualityRows& rows);

/// The checks of penalty_eq alone.
void check_equality_rows(const EqualityRows& rows);

}  // namespace vf
