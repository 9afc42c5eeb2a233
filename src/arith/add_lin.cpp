/*
 * Adds two weighted linear expressions: zero weights and the memory check are settled first, and
 * the rest goes to the shared merge walk, which fills two fresh vectors.
 */
#include "arith/add_lin.hpp"

#include <cstddef>

#include "arith/lin_merge.hpp"
#include "arith/scale.hpp"
#include "core/failure.hpp"
#include "costs/costs.hpp"

namespace vf {

Lin add_lin(const Lin& lin, const Lin& lin_, float a, float a_) {
  if (a == 0.0f && a_ == 0.0f) return Lin{};
  // One bound for the merge and the copies alike.
  require_memory("add_lin", costs::add_lin(lin, lin_));
  // Leaving lin unread also keeps its infinities out: inf * 0 would be NaN in the walk.
  if (a == 0.0f) return scaled_copy(a_, lin_);
  if (a_ == 0.0f) return scaled_copy(a, lin);
  return add_lin_merge(lin.index_list, lin.coef_list, lin_.index_list, lin_.coef_list, a, a_);
}

Lin add_lin_merge(std::span<const std::uint64_t> index, std::span<const float> coef,
                  std::span<const std::uint64_t> index_, std::span<const float> coef_,
                  float a, float a_) {
  Lin out;
  // Room for the case of no equal indices, the most the walk can write, so it never reallocates.
  out.index_list.reserve(index.size() + index_.size());
  out.coef_list.reserve(index.size() + index_.size());
  add_lin_merge_into(index, coef, index_, coef_, a, a_, out.index_list, out.coef_list);
  return out;
}

}  // namespace vf
