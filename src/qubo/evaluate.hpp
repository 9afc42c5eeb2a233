#pragma once
// Forms and constraint rows evaluated on many samples at once: the energies
// of a form over binary samples, and the values of sparse rows over rows of
// doubles. Both fold each sample's terms in one fixed order, so a result is
// the same bit for bit whatever the number of threads.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/need.hpp"
#include "core/quad.hpp"
#include "qubo/constraint_rows.hpp"
#include "qubo/decode_bin.hpp"

namespace vf {

/// Row-major doubles in memory owned elsewhere: item (s, j) is
/// first[s * columns + j].
struct ValueMatrix {
  const double* first;
  std::size_t rows;
  std::size_t columns;
};

/// quad_energies of `samples` samples of `columns` columns: the result (one
/// double a sample) and a byte a column for the block each thread is on (a
/// bound: counted once).
Need quad_energies_need(std::uint64_t samples, std::uint64_t columns);

/// The energy of `form` at every row x of `samples`, a matrix of binary
/// values whose column b holds binary index b: the products of the entries,
/// each coef when x[i] and x[j] are both 1 and 0.0 otherwise (a diagonal
/// entry: when x[i] is 1), added to 0.0 one after another in row order,
/// then entry order; then offset added to that sum. Samples are evaluated in
/// parallel, each by the same fold.
///
/// Fails with OutOfForm, naming "qubo", for a form out of form
/// (arith/form_check); with InvalidInput for samples with too few columns
/// (naming the smallest binary index without one) and for a value other than
/// 0 or 1 in any column (the first in row order, then column order); with
/// MemoryShortfall before the result is allocated.
std::vector<double> quad_energies(const Quad& form, const SampleMatrix& samples, double offset);

/// The result of rows_values: `samples` rows of `rows` doubles.
Need rows_values_need(std::uint64_t samples, std::uint64_t rows);

/// result[s * R + r] = sum over the entries k of row r of
/// double(coefs[k]) * values[s, indices[k]], added to 0.0 in entry order,
/// for R = rows.rows(). Samples are evaluated in parallel.
///
/// Fails with InvalidInput for rows out of form (check_row_structure) and
/// for an index not below values.columns (the first in entry order); with
/// MemoryShortfall before the result is allocated.
std::vector<double> rows_values(const RowStructure& rows, std::span<const float> coefs,
                                const ValueMatrix& values);

}  // namespace vf
