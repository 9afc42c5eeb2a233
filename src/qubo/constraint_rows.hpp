#pragma once
// Constraint rows in compressed sparse rows, the layout of
// scipy.sparse.csr_array: row i holds indices[indptr[i]:indptr[i+1]] with
// the coefficients at the same positions.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vf {

/// The row structure of a set of constraints, borrowed from the caller.
struct RowStructure {
  std::span<const std::uint64_t> indptr;
  std::span<const std::uint64_t> indices;

  std::size_t rows() const noexcept { return indptr.empty() ? 0 : indptr.size() - 1; }
  std::size_t begin(std::size_t i) const noexcept { return indptr[i]; }
  std::size_t end(std::size_t i) const noexcept { return indptr[i + 1]; }
};

/// The name of one per-row array and its length, for the length check.
struct PerRowArray {
  const char* name;
  std::size_t size;
};

/// Checks the structure, failing with InvalidInput that names the array at
/// fault: an empty indptr; coefs (of `coef_count` entries) and indices of
/// different lengths; a per-row array whose length is not the row count
/// len(indptr) - 1; an indptr that does not start at 0, descends, or does
/// not end at len(indices); a row whose indices do not strictly ascend
/// (naming the row and the position in indices).
void check_row_structure(const RowStructure& rows, std::size_t coef_count,
                         std::span<const PerRowArray> per_row);

}  // namespace vf
