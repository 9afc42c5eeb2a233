#pragma once
// Weighted sum a*lin + a_*lin_ of two linear expressions, dropping the
// entries whose combined coefficient is exactly zero.

#include <cstdint>
#include <span>

#include "core/lin.hpp"
#include "core/need.hpp"

namespace vf {

/// add_lin: every entry of both, whichever merge. A bound: equal indices
/// merge into one entry.
inline Need add_lin_need(const Lin& lin, const Lin& lin_) {
  return {form_bytes(lin) + form_bytes(lin_), Tightness::bound};
}

/// Weight shortcuts first, in this order: both weights zero gives an empty
/// Lin; a zero gives times_lin(a_, lin_); a_ zero gives times_lin(a, lin).
/// Otherwise one ascending walk over both index lists (see add_lin_merge).
/// Unless both weights are zero, sized first with every entry of both as the
/// bound: fails with MemoryShortfall before anything is allocated when that
/// does not fit.
Lin add_lin(const Lin& lin, const Lin& lin_, float a, float a_);

/// The walk of add_lin on borrowed lists, without the weight shortcuts.
///
/// Equal indices combine as f32(f32(p*a) + f32(q*a_)) and leave when that is
/// zero (-0.0 included, NaN stays); every other entry is scaled by its own
/// weight. Nothing is sorted: an index repeated in one input combines with at
/// most one equal index of the other, in walk order. Coefficients beyond the
/// length of their index list are ignored. A coefficient list shorter than
/// its index list fails with the index-out-of-range failure at the first
/// coefficient the walk needs; a missing coefficient of `index` is reported
/// at its position in the result being built.
Lin add_lin_merge(std::span<const std::uint64_t> index, std::span<const float> coef,
                  std::span<const std::uint64_t> index_, std::span<const float> coef_,
                  float a, float a_);

}  // namespace vf
