#pragma once
#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/need.hpp"
#include "core/quad.hpp"

namespace vf {

/// todense of n rows: the n*n floats and one bit per cell saying whether an
/// entry reached it. Exact.
constexpr Need todense_need(std::uint64_t n) {
  const Bytes cells = Bytes::of(n, n);
  return {vector_bytes<float>(cells.value()) + vector_bytes<std::uint64_t>(cells.value() / 64 + 1),
          Tightness::exact};
}

/// The form as a dense n-by-n matrix in row-major order, n the number of
/// rows. Variable numbers are the positions of entry (index_list[i],
/// index_list_list[i][j]). Entries of one cell are added in row order, the
/// first taken as it stands (a lone -0.0 stays -0.0), each later one with
/// single-precision rounding; cells no entry reaches are 0.0. Empty rows are
/// skipped without looking at their variable.
/// Fails with the index-out-of-range failure at the first missing list or
/// coefficient, or at the first variable number that is not below n.
///
/// Sized first by todense_need, with `objects`, what the caller builds from
/// the matrix: fails with MemoryShortfall before anything is allocated when
/// that does not fit.
std::vector<float> todense(const Quad& quad, Bytes objects = Bytes{});

}  // namespace vf
