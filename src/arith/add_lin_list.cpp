#include "arith/add_lin_list.hpp"

#include <vector>

#include "arith/form_check.hpp"
#include "arith/weighted_lists.hpp"
#include "costs/costs.hpp"

namespace vf {

Lin add_lin_list(std::span<const Lin* const> lins, std::span<const float> weights,
                 std::string_view list_name) {
  for (std::size_t k = 0; k < lins.size(); ++k)
    check_lin_form(*lins[k], list_name, k);
  const costs::SumBound bound = costs::sum_bound(lins, weights);
  require_memory("add_lin_list", costs::add_lin_list(lins.size(), bound));

  // In the fold, an operand of weight zero leaves the sum as it stands.
  std::vector<WeightedList> lists;
  lists.reserve(lins.size());
  for (std::size_t k = 0; k < lins.size(); ++k)
    if (weights[k] != 0.0f) lists.push_back({lins[k]->index_list, lins[k]->coef_list, weights[k]});
  return sum_weighted_lists(lists, bound.entries);
}

}  // namespace vf
