/*
 * Sums many weighted quadratic forms in one pass. After the form and memory checks, the operands
 * that count are picked out, a merge over their row indices gathers the rows that share an index,
 * and each group is summed straight into the next row of the result. Rows {0, 2} and {2, 5} give
 * the groups 0, 2 and 5, the middle one with two terms.
 */
#include "arith/add_quad_list.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "arith/ascending_merge.hpp"
#include "arith/form_check.hpp"
#include "arith/weighted_lists.hpp"
#include "costs/costs.hpp"

namespace vf {
namespace {

struct Operand {
  const Quad* quad;
  float weight;
};

// The operands that change the fold's result, in order.
std::vector<Operand> contributing(std::span<const Quad* const> quads,
                                  std::span<const float> weights) {
  std::vector<Operand> out;
  out.reserve(quads.size());
  // With weights 0, 2, 0 on three forms that have rows, the first stays because out is still
  // empty, the second for its weight, and the third is dropped.
  for (std::size_t k = 0; k < quads.size(); ++k) {
    if (quads[k]->index_list.empty()) continue;
    // The first form with rows meets an empty sum and is taken whole.
    if (out.empty() || weights[k] != 0.0f) out.push_back({quads[k], weights[k]});
  }
  return out;
}

}  // namespace

Quad add_quad_list(std::span<const Quad* const> quads, std::span<const float> weights,
                   std::string_view list_name) {
  // Must come before the merge, which needs ascending rows, and before columns(r) and coefs(r),
  // which need a table row for each index.
  for (std::size_t k = 0; k < quads.size(); ++k)
    check_quad_form(*quads[k], list_name, k);
  const costs::SumBound bound = costs::sum_bound(quads, weights);
  require_memory("add_quad_list", costs::add_quad_list(quads.size(), bound));

  // merge.list() counts positions in this shortened list, not in quads.
  const std::vector<Operand> operands = contributing(quads, weights);
  std::vector<std::span<const std::uint64_t>> row_lists;
  row_lists.reserve(operands.size());
  for (const Operand& operand : operands) row_lists.push_back(operand.quad->index_list);

  Quad out;
  out.reserve(bound.rows, bound.entries + bound.widest);
  std::vector<WeightedList> row_terms;  // one row of each operand that holds it
  row_terms.reserve(operands.size());
  AscendingMerge merge(row_lists);
  while (!merge.done()) {
    const std::uint64_t row = merge.key();
    row_terms.clear();
    // Equal keys arrive in operand order, so row_terms keeps the order of the fold, on which float
    // rounding depends.
    do {
      const Operand& operand = operands[merge.list()];
      const std::size_t r = merge.position();
      row_terms.push_back({operand.quad->columns(r), operand.quad->coefs(r), operand.weight});
      merge.next();
    } while (!merge.done() && merge.key() == row);
    out.index_list.push_back(row);
    sum_weighted_lists(row_terms, out.index_list_list, out.coef_list_list);
  }
  return out;
}

}  // namespace vf
