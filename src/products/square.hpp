#pragma once
#include <cstdint>

#include "core/lin.hpp"
#include "core/need.hpp"
#include "core/quad.hpp"

namespace vf {

/// pow_lin and pow_cond_bin of n terms: the result, n rows and n(n+1)/2
/// entries. Exact.
constexpr Need square_need(std::uint64_t n) {
  return {quad_bytes(n, triangle(n).value()), Tightness::exact};
}

/// The square of `lin` in the triangular row layout: one row per position i,
/// holding idx[i..n-1] with coefficients a[i]*a[i], then (a[i]+a[i])*a[j].
/// Positions are taken as they stand (nothing sorted or merged, nothing
/// dropped). Fails with the index-out-of-range failure at the first missing
/// coefficient; surplus coefficients are ignored. The serial reference for
/// pow_lin_parallel. Sized first (n rows, n(n+1)/2 entries): fails with
/// MemoryShortfall before anything is allocated when that does not fit.
Quad pow_lin(const Lin& lin);

/// The square of lin + c over binary variables (x*x = x), without the
/// constant c*c: the layout of pow_lin, but the head of row i is
/// a[i] * (a[i] + d) with d = c + c, which folds both a[i]^2 x^2 and the
/// cross term with the constant into the diagonal. Failures as pow_lin.
Quad pow_cond_bin(const Lin& lin, float c);

}  // namespace vf
