#pragma once
// The weighted sum of many quadratic forms in one pass.

#include <span>
#include <string_view>

#include "arith/weighted_lists.hpp"
#include "core/memory_budget.hpp"
#include "core/need.hpp"
#include "core/quad.hpp"

namespace vf {

/// The result with room for `bound` (sum_bound of the operands), and the
/// merges' cursors, for `operands` operands. A bound, as for add_quad.
Need add_quad_list_need(std::size_t operands, const SumBound& bound);

/// The sum of weights[k] * quads[k] over k, equal bit for bit to the left
/// fold acc = add_quad(acc, quads[k], 1, weights[k]) from an empty Quad.
/// What the fold's shortcuts make of it:
/// - until the first operand with a row, the sum has none; that operand is
///   taken scaled by its weight, whatever the weight (zero included);
/// - after it, an operand of weight zero or without rows adds nothing;
/// - an entry whose running sum cancels to exactly zero leaves its row until
///   a later term brings it back; rows are never removed.
///
/// Every operand must be in form; the first that is not fails with
/// OutOfForm, naming it as list_name[k]. Then sized with
/// add_quad_list_need of sum_bound: fails with MemoryShortfall before anything is
/// allocated when that does not fit. quads and weights have equal lengths.
Quad add_quad_list(std::span<const Quad* const> quads, std::span<const float> weights,
                   std::string_view list_name);

}  // namespace vf
