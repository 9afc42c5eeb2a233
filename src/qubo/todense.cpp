#include "qubo/todense.hpp"

#include <cstdint>

#include "core/failure.hpp"

namespace vf {

std::vector<float> todense(const Quad& quad, Bytes objects) {
  const std::size_t n = quad.index_list.size();
  require_memory("todense", todense_need(n), objects);
  std::vector<float> dense(n * n, 0.0f);
  // The first entry of a cell is written as it stands (0.0f + -0.0f would
  // lose a lone -0.0), later ones are added.
  std::vector<std::uint64_t> touched(n * n / 64 + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& cols = at(quad.index_list_list, i);
    if (cols.empty()) continue;
    const auto& coefs = at(quad.coef_list_list, i);
    const std::uint64_t row = quad.index_list[i];
    for (std::size_t j = 0; j < cols.size(); ++j) {
      const float coef = at(coefs, j);
      check_index(n, row);
      check_index(n, cols[j]);
      const std::size_t cell = row * n + cols[j];
      const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
      if (touched[cell / 64] & bit) {
        dense[cell] += coef;
      } else {
        dense[cell] = coef;
        touched[cell / 64] |= bit;
      }
    }
  }
  return dense;
}

}  // namespace vf
