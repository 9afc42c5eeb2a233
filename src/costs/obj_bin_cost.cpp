#include <algorithm>
#include <cstddef>

#include "costs/costs.hpp"

namespace vf::costs {

// Each variable run is counted where it may come from: every quad row, every
// lin entry and every off-diagonal column (repeats and variables that get a
// row anyway included). Digit rows are as wide as the walk reserves them;
// unsorted columns may outgrow that, counted as three times the blocks
// (doubling, and the old buffer while it is copied).
std::optional<Need> obj_bin(const Quad& quad, const Lin& lin,
                            const std::vector<std::uint64_t>& index_binindptr,
                            const std::vector<std::vector<float>>& variable_A,
                            const std::vector<std::vector<float>>& variable_range) {
  const std::size_t variables = std::min(index_binindptr.size(), variable_A.size());
  auto known = [&](std::uint64_t v) { return v < variables; };
  auto has_offset = [&](std::uint64_t v) {
    return v < variable_range.size() && !variable_range[v].empty();
  };
  const std::size_t n = quad.index_list.size();
  if (quad.index_list_list.size() < n || quad.coef_list_list.size() < n) return std::nullopt;
  if (lin.coef_list.size() < lin.index_list.size()) return std::nullopt;

  Bytes rows;     // result rows, each with its two buffers
  Bytes entries;  // their capacity, in (column, coefficient) pairs
  Bytes pending;  // first-column terms parked for later runs
  std::uint64_t widest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t r = quad.index_list[i];
    const auto& cols = quad.index_list_list[i];
    if (!known(r) || quad.coef_list_list[i].size() < cols.size()) return std::nullopt;
    if (!cols.empty() && !has_offset(r)) return std::nullopt;
    const std::uint64_t digits = variable_A[r].size();
    widest = std::max(widest, digits);
    bool diagonal = false;
    bool ascending = true;
    Bytes blocks;
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const std::uint64_t c = cols[k];
      if (!known(c) || !has_offset(c)) return std::nullopt;
      if (k > 0 && c <= cols[k - 1]) ascending = false;
      if (c == r) {
        diagonal = true;
      } else {
        const std::uint64_t width = variable_A[c].size();
        blocks += Bytes(width);
        rows += Bytes(width);  // c's own run, wherever it comes from
        entries += Bytes(width);
        pending += Bytes::of(width, sizeof(float)) + Bytes(sizeof(std::uint64_t));
      }
    }
    rows += Bytes(digits);
    entries += diagonal ? triangle(digits) : Bytes(digits);
    entries += Bytes::of(digits, blocks.value()) * (ascending ? 1 : 3);
  }
  for (const std::uint64_t l : lin.index_list) {
    if (!known(l)) return std::nullopt;
    rows += Bytes(variable_A[l].size());
    entries += Bytes(variable_A[l].size());
  }
  // The result's buffers grow geometrically: at a regrowth the old buffer
  // and one twice the size are held together, three times what is in use.
  // A quad row's run is built in rows of its own first (reused from row to
  // row, and as wide as the widest run): counted once more.
  constexpr std::uint64_t kRowLists = sizeof(std::uint64_t) + 2 * sizeof(std::size_t);
  constexpr std::uint64_t kEntry = sizeof(std::uint64_t) + sizeof(float);
  constexpr std::uint64_t kRunRow = 2 * (sizeof(std::vector<float>) + kBlockOverhead);
  const Bytes bytes = rows * (kRowLists * 3) + entries * (kEntry * 4) + pending * 3 +
                      Bytes::of(index_binindptr.size(), kVariableStateBytes) +
                      Bytes::of(widest, kRunRow) + vector_bytes<float>(widest);
  return Need{bytes, Tightness::bound};
}

}  // namespace vf::costs
