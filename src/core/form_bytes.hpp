#pragma once
// The heap cost of forms as they stand, to size results built from them
// (copies, sums) before building them. One step per row, none per entry.

#include "core/lin.hpp"
#include "core/memory_budget.hpp"
#include "core/quad.hpp"

namespace vf {

/// The buffers of lin's two lists.
inline Bytes form_bytes(const Lin& lin) {
  return vector_bytes<std::uint64_t>(lin.index_list.size()) +
         vector_bytes<float>(lin.coef_list.size());
}

/// The items of all rows of a table.
template <class T>
std::uint64_t entry_count(const std::vector<std::vector<T>>& rows) {
  std::uint64_t entries = 0;
  for (const auto& row : rows) entries += row.size();
  return entries;
}

/// The buffers of a table of `rows` rows holding `entries` items of T in
/// all, and its list of rows.
template <class T>
Bytes rows_bytes(std::uint64_t rows, std::uint64_t entries) {
  return Bytes::of(rows, sizeof(std::vector<T>) + kBlockOverhead) + vector_bytes<T>(entries);
}

/// The buffers of quad's lists and of each of its rows.
inline Bytes form_bytes(const Quad& quad) {
  return vector_bytes<std::uint64_t>(quad.index_list.size()) +
         rows_bytes<std::uint64_t>(quad.index_list_list.size(), entry_count(quad.index_list_list)) +
         rows_bytes<float>(quad.coef_list_list.size(), entry_count(quad.coef_list_list));
}

}  // namespace vf
