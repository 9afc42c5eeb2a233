#include "costs/costs.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "arith/weighted_lists.hpp"
#include "qubo/label_table.hpp"
#include "qubo/todict.hpp"

namespace vf::costs {
namespace {

/// A flat table as it stands: its row starts (none for a table never given
/// a row) and its items.
template <class T>
Bytes table_bytes(const Ragged<T>& table) {
  return vector_bytes<std::size_t>(table.offsets().size()) + vector_bytes<T>(table.entries());
}

/// The rows and entries of the distinct forms among `forms`.
template <class Form>
SumBound distinct_sizes(std::vector<const Form*>& forms) {
  std::sort(forms.begin(), forms.end());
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

Bytes form_bytes(const Lin& lin) {
  return vector_bytes<std::uint64_t>(lin.index_list.size()) +
         vector_bytes<float>(lin.coef_list.size());
}

Bytes form_bytes(const Quad& quad) {
  return vector_bytes<std::uint64_t>(quad.index_list.size()) + table_bytes(quad.index_list_list) +
         table_bytes(quad.coef_list_list);
}

Need prod_lin(const Lin& lin, const Lin& lin_, const HalfPlan& first, const HalfPlan& second) {
  // The plans' cursors, then each half: its index list, its two tables.
  Bytes bytes = vector_bytes<std::size_t>(first.rows() + second.rows());
  std::uint64_t columns = 0, coefficients = 0;
  auto add_half = [&](const HalfPlan& plan, const Lin& b) {
    std::uint64_t half_columns = 0, half_coefficients = 0;
    for (std::size_t j = 0; j < plan.rows(); ++j) {
      half_columns += plan.columns(b, j);
      half_coefficients += plan.coefficients(b, j);
    }
    bytes += vector_bytes<std::uint64_t>(plan.rows()) +
             ragged_bytes<std::uint64_t>(plan.rows(), half_columns) +
             ragged_bytes<float>(plan.rows(), half_coefficients);
    columns += half_columns;
    coefficients += half_coefficients;
  };
  add_half(first, lin_);
  add_half(second, lin);
  // The sum reserves every row and entry of both halves; a half without
  // rows leaves the other to be taken over as it is.
  if (first.rows() > 0 && second.rows() > 0) {
    const std::uint64_t rows = first.rows() + second.rows();
    bytes += vector_bytes<std::uint64_t>(rows) + ragged_bytes<std::uint64_t>(rows, columns) +
             ragged_bytes<float>(rows, coefficients);
  }
  return {bytes, Tightness::exact};
}

Need times_lin(const Lin& lin) { return {form_bytes(lin), Tightness::exact}; }
Need times_quad(const Quad& quad) { return {form_bytes(quad), Tightness::exact}; }

Need add_lin(const Lin& lin, const Lin& lin_) {
  return {form_bytes(lin) + form_bytes(lin_), Tightness::bound};
}

Need add_quad(const Quad& quad, const Quad& quad_) {
  return {form_bytes(quad) + form_bytes(quad_), Tightness::bound};
}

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

Need add_lin_list(std::uint64_t operands, const SumBound& bound) {
  Bytes bytes{weighted_lists_scratch_bytes(operands)};
  bytes += Bytes::of(operands, sizeof(WeightedList) + sizeof(const Lin*));
  const std::uint64_t room = bound.entries + bound.widest;
  bytes += vector_bytes<std::uint64_t>(room) + vector_bytes<float>(room);
  return {bytes, Tightness::bound};
}

Need add_quad_list(std::uint64_t operands, const SumBound& bound) {
  Bytes bytes{weighted_lists_scratch_bytes(operands)};
  // Each operand's entry (its form and weight), its row list for the merge
  // of rows, its row among one row's lists, and its place in the bound.
  constexpr std::uint64_t kOperandBytes = sizeof(const Quad*) + sizeof(std::uint64_t);
  bytes += Bytes::of(operands, kOperandBytes + sizeof(std::span<const std::uint64_t>) +
                                   sizeof(WeightedList) + sizeof(const Quad*));
  bytes += quad_bytes(bound.rows, bound.entries + bound.widest);
  return {bytes, Tightness::bound};
}

Need times_coef_list_list(const std::vector<std::vector<float>>& coef_list_list) {
  return {rows_bytes<float>(coef_list_list.size(), entry_count(coef_list_list)),
          Tightness::exact};
}

}  // namespace vf::costs

namespace vf::costs {

ExportShape export_shape(const Quad& quad, std::uint64_t names) {
  const auto& cols = quad.index_list_list;
  const auto& coefs = quad.coef_list_list;
  const std::size_t n = quad.index_list.size();
  std::uint64_t entries = 0;
  for (std::size_t i = 0; i < n && i < cols.size() && i < coefs.size(); ++i)
    entries += std::min(cols.row_size(i), coefs.row_size(i));
  return {.rows = n, .entries = entries, .names = names};
}

Need export_entries(const ExportShape& shape) {
  const std::uint64_t m = shape.names;
  const std::uint64_t n = shape.rows;
  // Names, ranks, the flags of used names and the diagonal split off beside
  // them; the pairs sorted when names do not ascend with the binary index.
  const Bytes ranking = vector_bytes<BinaryName>(m) * 2 + vector_bytes<std::uint32_t>(m) +
                        vector_bytes<std::uint8_t>(m) + vector_bytes<float>(m) +
                        vector_bytes<std::pair<BinaryName, std::uint32_t>>(m);
  // Each row's rank, flags, start and diagonal coefficient; the rows in rank
  // order and the stable sort's buffer when rows are out of order.
  const Bytes placement = vector_bytes<std::uint32_t>(n) + vector_bytes<std::uint8_t>(n) * 2 +
                          vector_bytes<float>(n) + vector_bytes<std::size_t>(n + 1) +
                          vector_bytes<std::size_t>(n) * 2;
  const Bytes arrays =
      vector_bytes<std::uint64_t>(shape.entries) + vector_bytes<float>(shape.entries);
  return {ranking + placement + arrays, Tightness::bound};
}

Need export_sort(std::uint64_t count) {
  // Positions fit in the low half of the packed key up to 2^32 entries;
  // longer runs sort 16-byte pairs instead.
  const std::uint64_t key = count <= std::numeric_limits<std::uint32_t>::max() ? 8 : 16;
  return {Bytes::of(count, key + sizeof(float)), Tightness::exact};
}

Need todense(std::uint64_t n) {
  const Bytes cells = Bytes::of(n, n);
  return {vector_bytes<float>(cells.value()) + vector_bytes<std::uint64_t>(cells.value() / 64 + 1),
          Tightness::exact};
}

Need layout_bin(std::uint64_t variables, std::uint64_t digits) {
  constexpr std::uint64_t kRow = sizeof(std::vector<float>) + kBlockOverhead;
  return {vector_bytes<std::uint64_t>(variables) * 2 + Bytes::of(variables, 2 * kRow) +
              vector_bytes<float>(digits) + vector_bytes<float>(Bytes::of(variables, 2).value()),
          Tightness::exact};
}

Need decode_bin(std::uint64_t samples, std::uint64_t labels, std::uint64_t variables,
                std::uint64_t digits) {
  return {Bytes::of(samples, variables) * sizeof(double) + LabelTable::bytes(labels) +
              Bytes::of(variables, sizeof(double) + sizeof(std::size_t)) +
              Bytes::of(digits, sizeof(std::ptrdiff_t) + sizeof(double)) +
              vector_bytes<std::ptrdiff_t>(labels) + Bytes(labels / 8 + 1) * 2,
          Tightness::bound};
}

}  // namespace vf::costs
