#pragma once
// Weighted sum a*quad + a_*quad_ of two quadratic forms, row by row.

#include "core/need.hpp"
#include "core/quad.hpp"

namespace vf {

/// add_quad: every row and entry of both, whichever merge. A bound, as for
/// add_lin.
inline Need add_quad_need(const Quad& quad, const Quad& quad_) {
  return {form_bytes(quad) + form_bytes(quad_), Tightness::bound};
}

/// Shortcuts first, in this order: both forms without rows, or both weights
/// zero, gives an empty Quad; quad without rows or a zero gives
/// times_quad(a_, quad_); quad_ without rows or a_ zero gives
/// times_quad(a, quad). Otherwise one ascending walk over both row index
/// lists: a row held by both is combined by add_lin's walk (it stays, even
/// when emptied), a row held by one is carried over scaled by its weight.
///
/// Rows of index_list_list / coef_list_list beyond index_list are ignored.
/// Lists that are too short fail with the index-out-of-range failure at the
/// first row the walk needs; a row held by `quad` only needs its
/// coefficients alone, and keeps whatever columns `quad` has for it. A row of
/// `quad` that is missing is reported at its position in the result being
/// built.
///
/// Sized first, with every row and entry of both forms as the bound: fails
/// with MemoryShortfall before anything is allocated when that does not fit.
Quad add_quad(const Quad& quad, const Quad& quad_, float a, float a_);

/// add_quad on two forms that the caller gives up (two distinct objects):
/// the same result and the same failures, but a row held by one form, and a
/// whole form returned by a shortcut, is taken over and scaled in place
/// rather than copied. The inputs are left valid but unspecified. Not sized:
/// the caller (prod_lin) has counted the sum in its own check.
Quad add_quad(Quad&& quad, Quad&& quad_, float a, float a_);

}  // namespace vf
