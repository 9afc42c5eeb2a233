#include "arith/add_lin_list.hpp"

#include <vector>

#include "arith/form_check.hpp"
#include "arith/weighted_lists.hpp"

namespace vf {

Need add_lin_list_need(std::size_t operands, const SumBound& bound) {
  Bytes bytes{weighted_lists_scratch_bytes(operands)};
  // Each operand's list, and its place in the bound's count.
  bytes += Bytes::of(operands, sizeof(WeightedList) + sizeof(const Lin*));
  const std::uint64_t room = bound.entries + bound.widest;
  return {bytes + vector_bytes<std::uint64_t>(room) + vector_bytes<float>(room), Tightness::bound};
}

Lin add_lin_list(std::span<const Lin* const> lins, std::span<const float> weights,
                 std::string_view list_name) {
  for (std::size_t k = 0; k < lins.size(); ++k)
    check_lin_form(*lins[k], list_name, k);
  const SumBound bound = sum_bound(lins, weights);
  require_memory("add_lin_list", add_lin_list_need(lins.size(), bound));

  // In the fold, an operand of weight zero leaves the sum as it stands.
  std::vector<WeightedList> lists;
  lists.reserve(lins.size());
  for (std::size_t k = 0; k < lins.size(); ++k)
    if (weights[k] != 0.0f) lists.push_back({lins[k]->index_list, lins[k]->coef_list, weights[k]});
  return sum_weighted_lists(lists, bound.entries);
}

}  // namespace vf
