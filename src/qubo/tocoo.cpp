#include "qubo/tocoo.hpp"

#include <algorithm>
#include <cstddef>

#include "core/parallel.hpp"

namespace vf {
namespace {

// Keys per unit of pool work when ranks are renumbered.
constexpr std::size_t kKeysPerTask = std::size_t{1} << 16;

/// Drops the names that no key uses (used[rank] == 0) and renumbers the
/// keys' ranks (and the diagonal's, when there is one). The renumbering
/// keeps the order of ranks, so the keys stay ascending.
void keep_used_names(NamedEntries& entries, const std::vector<std::uint8_t>& used,
                     std::vector<float>* diagonal) {
  if (std::find(used.begin(), used.end(), 0) == used.end()) return;  // ranks stay as they are
  std::vector<std::uint32_t> new_rank(entries.names.size(), 0);
  std::size_t kept = 0;
  for (std::size_t r = 0; r < new_rank.size(); ++r) {
    if (used[r] == 0) continue;
    entries.names[kept] = entries.names[r];
    if (diagonal != nullptr) (*diagonal)[kept] = (*diagonal)[r];
    new_rank[r] = static_cast<std::uint32_t>(kept++);
  }
  entries.names.resize(kept);
  if (diagonal != nullptr) diagonal->resize(kept);
  entries.names.shrink_to_fit();
  auto& keys = entries.keys;
  parallel_for_ranges(keys.size(), kKeysPerTask, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k)
      keys[k] = std::uint64_t{new_rank[NamedEntries::row_rank(keys[k])]} << 32 |
                new_rank[NamedEntries::column_rank(keys[k])];
  });
}

}  // namespace

NamedEntries quad_tocoo(const Quad& qubo,
                        const NameTable& names,
                        const char* operation,
                        std::vector<float>* diagonal) {
  std::vector<std::uint8_t> used;
  NamedEntries entries = gather_named_entries(qubo, names, operation, &used, diagonal);
  keep_used_names(entries, used, diagonal);
  return entries;
}

}  // namespace vf
