#pragma once
// The weighted sum of many linear expressions in one pass.

#include <span>
#include <string_view>

#include "core/lin.hpp"
#include "core/memory_budget.hpp"
#include "arith/weighted_lists.hpp"
#include "core/need.hpp"

namespace vf {

/// The result with room for `bound` (sum_bound of the operands), and the
/// merges' cursors, for `operands` operands. A bound, as for add_lin.
Need add_lin_list_need(std::size_t operands, const SumBound& bound);

/// The sum of weights[k] * lins[k] over k, equal bit for bit to the left
/// fold acc = add_lin(acc, lins[k], 1, weights[k]) from an empty Lin: an
/// operand of weight zero adds nothing, and an index whose running sum
/// cancels to exactly zero leaves it until a later term brings it back.
///
/// Every operand must be in form; the first that is not fails with
/// OutOfForm, naming it as list_name[k]. Then sized with
/// add_lin_list_need of sum_bound: fails with MemoryShortfall before anything is
/// allocated when that does not fit. lins and weights have equal lengths.
Lin add_lin_list(std::span<const Lin* const> lins, std::span<const float> weights,
                 std::string_view list_name);

}  // namespace vf
