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

/// The buffers of the rows of `coef_list_list` and its list of rows.
inline Bytes rows_bytes(const std::vector<std::vector<float>>& coef_list_list) {
  Bytes bytes = Bytes::of(coef_list_list.size(), sizeof(std::vector<float>) + kBlockOverhead);
  for (const auto& row : coef_list_list) bytes += vector_bytes<float>(row.size());
  return bytes;
}

/// The buffers of quad's lists and of each of its rows.
inline Bytes form_bytes(const Quad& quad) {
  Bytes bytes = vector_bytes<std::uint64_t>(quad.index_list.size()) +
                Bytes::of(quad.index_list_list.size(),
                          sizeof(std::vector<std::uint64_t>) + kBlockOverhead) +
                rows_bytes(quad.coef_list_list);
  for (const auto& row : quad.index_list_list) bytes += vector_bytes<std::uint64_t>(row.size());
  return bytes;
}

}  // namespace vf
