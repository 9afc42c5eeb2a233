#include "arith/weighted_lists.hpp"

#include <algorithm>
#include <type_traits>

#include "arith/ascending_merge.hpp"
#include "arith/lin_merge.hpp"
#include "arith/scale.hpp"
#include "core/float_ops.hpp"

namespace vf {
namespace {

template <class IndexOut, class CoefOut>
void scaled_list(const WeightedList& list, IndexOut&& out_index, CoefOut&& out_coef) {
  out_index.resize(list.index.size());
  std::copy(list.index.begin(), list.index.end(), out_index.data());
  out_coef.resize(list.coef.size());
  times_coef_list_into(list.weight, list.coef, out_coef.data());
}

template <class IndexOut, class CoefOut>
void merge_many(std::span<const WeightedList> lists, IndexOut&& out_index, CoefOut&& out_coef) {
  std::vector<std::span<const std::uint64_t>> keys;
  keys.reserve(lists.size());
  for (const WeightedList& list : lists) keys.push_back(list.index);

  // The term standing for `current`, when `held`.
  std::uint64_t current = 0;
  float value = 0.0f;
  bool held = false;
  for (AscendingMerge merge(keys); !merge.done(); merge.next()) {
    const WeightedList& list = lists[merge.list()];
    const float term = list.coef[merge.position()] * list.weight;
    if (held && merge.key() == current) {
      // The running sum comes first, as the fold's acc does.
      const float sum = sum_first_nan(value, term);
      held = sum != 0.0f;
      value = sum;
      continue;
    }
    if (held) {
      out_index.push_back(current);
      out_coef.push_back(value);
    }
    current = merge.key();
    value = term;
    held = true;
  }
  if (held) {
    out_index.push_back(current);
    out_coef.push_back(value);
  }
}

template <class IndexOut, class CoefOut>
void sum_into(std::span<const WeightedList> lists, IndexOut&& out_index, CoefOut&& out_coef) {
  switch (lists.size()) {
    case 0:
      return;
    case 1:
      return scaled_list(lists[0], out_index, out_coef);
    case 2:
      // add_lin's own walk: the same terms, added in the same order.
      return add_lin_merge_into(lists[0].index, lists[0].coef, lists[1].index, lists[1].coef,
                                lists[0].weight, lists[1].weight, out_index, out_coef);
    default:
      return merge_many(lists, out_index, out_coef);
  }
}

}  // namespace

Lin sum_weighted_lists(std::span<const WeightedList> lists, std::size_t capacity) {
  // Two lists merge in room for both, dropping what merged.
  if (lists.size() == 2) capacity = std::max(capacity, lists[0].index.size() + lists[1].index.size());
  Lin out;
  out.index_list.reserve(capacity);
  out.coef_list.reserve(capacity);
  sum_into(lists, out.index_list, out.coef_list);
  return out;
}

void sum_weighted_lists(std::span<const WeightedList> lists, Ragged<std::uint64_t>& columns,
                        Ragged<float>& coefs) {
  sum_into(lists, columns.new_row(), coefs.new_row());
}

namespace {

/// The rows, entries and widest list of the distinct forms among `forms`.
template <class Form>
SumBound distinct_sizes(std::vector<const Form*>& forms) {
  // Objects made one after another usually come in address order.
  if (!std::is_sorted(forms.begin(), forms.end())) std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  SumBound bound;
  for (const Form* form : forms) {
    bound.rows += form->index_list.size();
    if constexpr (std::is_same_v<Form, Quad>) {
      bound.entries += form->index_list_list.entries();
      for (std::size_t r = 0; r < form->index_list_list.size(); ++r)
        bound.widest = std::max<std::uint64_t>(bound.widest, form->index_list_list.row_size(r));
    } else {
      bound.entries += form->index_list.size();
      bound.widest = std::max<std::uint64_t>(bound.widest, form->index_list.size());
    }
  }
  return bound;
}

}  // namespace

SumBound sum_bound(std::span<const Lin* const> lins, std::span<const float> weights) {
  std::vector<const Lin*> forms;
  forms.reserve(lins.size());
  for (std::size_t k = 0; k < lins.size(); ++k)
    if (weights[k] != 0.0f) forms.push_back(lins[k]);
  return distinct_sizes(forms);
}

SumBound sum_bound(std::span<const Quad* const> quads, std::span<const float> weights) {
  std::vector<const Quad*> forms;
  forms.reserve(quads.size());
  for (std::size_t k = 0; k < quads.size(); ++k) {
    if (quads[k]->index_list.empty()) continue;
    // The first form with rows is taken whatever its weight.
    if (forms.empty() || weights[k] != 0.0f) forms.push_back(quads[k]);
  }
  return distinct_sizes(forms);
}

std::uint64_t weighted_lists_scratch_bytes(std::size_t k) {
  // A key list per list, and the merge's own.
  return std::uint64_t{k} * (sizeof(std::span<const std::uint64_t>) + AscendingMerge::kBytesPerList);
}

}  // namespace vf
