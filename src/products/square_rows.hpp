#pragma once
// The triangular row layout shared by the squares: row r of the square of the
// n terms (idx, a) holds the columns idx[r], ..., idx[n-1] and the
// coefficients diagonal(a[r]), then (a[r] + a[r]) * a[j] for j = r+1 ... n-1.
// Every square fills its rows through fill_square_row, so the serial and the
// threaded square agree bit for bit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/failure.hpp"
#include "core/memory_budget.hpp"
#include "core/quad.hpp"

namespace vf {

/// Writes row r (r < idx.size()) to cols and coefs, n - r items each.
/// The row reads a[r] ... a[n-1]; when coef is shorter than that, it fails
/// with the index-out-of-range failure at the first coefficient missing,
/// before anything is written.
template <class Diagonal>
void fill_square_row(const std::vector<std::uint64_t>& idx, const std::vector<float>& coef,
                     std::size_t r, Diagonal diagonal, std::uint64_t* cols, float* coefs,
                     SourceLocation where = SourceLocation::current()) {
  const std::size_t n = idx.size();
  // One bounds test up front keeps the inner loop free of checks.
  if (coef.size() < n) fail_index_out_of_bounds(coef.size(), std::max(r, coef.size()), where);
  std::copy(idx.begin() + static_cast<std::ptrdiff_t>(r), idx.end(), cols);
  const float* a = coef.data();
  const float a_r = a[r];
  const float twice = a_r + a_r;
  coefs[0] = diagonal(a_r);
  for (std::size_t j = r + 1; j < n; ++j) coefs[j - r] = twice * a[j];
}

/// Lays out the n rows of a square in both of out's tables, row r holding
/// n - r items left unwritten, in room sized once.
inline void lay_out_square_rows(Quad& out, std::size_t n) {
  const auto row_length = [n](std::size_t r) { return n - r; };
  out.index_list_list.reserve(n, triangle(n).value());
  out.index_list_list.add_rows(n, row_length);
  out.coef_list_list.reserve(n, triangle(n).value());
  out.coef_list_list.add_rows(n, row_length);
}

/// a * a: the diagonal of the plain square.
struct SquareDiagonal {
  float operator()(float a) const { return a * a; }
};

}  // namespace vf
