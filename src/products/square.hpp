#pragma once
#include "core/lin.hpp"
#include "core/quad.hpp"

namespace vf {

/// The square of `lin` in the triangular row layout: one row per position i,
/// holding idx[i..n-1] with coefficients a[i]*a[i], then (a[i]+a[i])*a[j].
/// Positions are taken as they stand (nothing sorted or merged, nothing
/// dropped). Fails with the index-out-of-range failure at the first missing
/// coefficient; surplus coefficients are ignored.
Quad pow_lin(const Lin& lin);

}  // namespace vf
