#include "qubo/name_ranking.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vf {

NameRanking rank_names(const NameTable& table) {
  const std::size_t m = table.size();
  if (m >= kUnnamed) throw std::length_error("too many binary indices to name");
  NameRanking ranking;
  ranking.rank_of.assign(m, kUnnamed);

  // Names usually ascend with the binary index (one variable's digits after
  // the other's); then ranks follow in one pass, without sorting.
  bool ascending = true;
  const BinaryName* previous = nullptr;
  for (std::size_t b = 0; b < m; ++b) {
    if (!table.named(b)) continue;
    if (previous != nullptr && table[b] < *previous) {
      ascending = false;
      break;
    }
    previous = &table[b];
  }

  auto& names = ranking.names;
  names.reserve(m);
  if (ascending) {
    for (std::size_t b = 0; b < m; ++b) {
      if (!table.named(b)) continue;
      if (names.empty() || names.back() != table[b]) names.push_back(table[b]);
      ranking.rank_of[b] = static_cast<std::uint32_t>(names.size() - 1);
    }
    return ranking;
  }
  std::vector<std::pair<BinaryName, std::uint32_t>> order;
  order.reserve(m);
  for (std::size_t b = 0; b < m; ++b)
    if (table.named(b)) order.emplace_back(table[b], static_cast<std::uint32_t>(b));
  std::sort(order.begin(), order.end());
  for (const auto& [name, b] : order) {
    if (names.empty() || names.back() != name) names.push_back(name);
    ranking.rank_of[b] = static_cast<std::uint32_t>(names.size() - 1);
  }
  return ranking;
}

}  // namespace vf
