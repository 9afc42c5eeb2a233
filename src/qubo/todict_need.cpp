// The needs of the exports built on gather_named_entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "qubo/todict.hpp"

namespace vf {

ExportShape export_shape(const Quad& quad, std::uint64_t names) {
  const auto& cols = quad.index_list_list;
  const auto& coefs = quad.coef_list_list;
  const std::size_t n = quad.index_list.size();
  std::uint64_t entries = 0;
  for (std::size_t i = 0; i < n && i < cols.size() && i < coefs.size(); ++i)
    entries += std::min(cols[i].size(), coefs[i].size());
  return {.rows = n, .entries = entries, .names = names};
}

Need export_entries_need(const ExportShape& shape) {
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

Need export_sort_need(std::uint64_t count) {
  // Positions fit in the low half of the packed key up to 2^32 entries;
  // longer runs sort 16-byte pairs instead.
  const std::uint64_t key = count <= std::numeric_limits<std::uint32_t>::max() ? 8 : 16;
  return {Bytes::of(count, key + sizeof(float)), Tightness::exact};
}

}  // namespace vf
