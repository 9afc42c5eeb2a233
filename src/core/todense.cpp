#include "core/todense.hpp"

#include "core/failure.hpp"

namespace vf {

std::vector<float> todense(const Quad& quad, const ObjectCosts& costs) {
  const std::size_t n = quad.index_list.size();
  const Bytes cells = Bytes::of(n, n);
  require_memory("todense", vector_bytes<float>(cells.value()) + costs.of(cells.value(), n + 1));
  std::vector<float> dense(n * n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& cols = at(quad.index_list_list, i);
    if (cols.empty()) continue;
    const auto& coefs = at(quad.coef_list_list, i);
    const std::uint64_t row = quad.index_list[i];
    for (std::size_t j = 0; j < cols.size(); ++j) {
      const float coef = at(coefs, j);
      check_index(n, row);
      check_index(n, cols[j]);
      dense[row * n + cols[j]] = coef;
    }
  }
  return dense;
}

}  // namespace vf
