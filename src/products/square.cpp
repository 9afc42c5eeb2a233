#include "products/square.hpp"

#include "core/failure.hpp"

namespace vf {

Quad pow_lin(const Lin& lin) {
  const std::size_t n = lin.index_list.size();
  Quad out;
  out.index_list = lin.index_list;
  out.index_list_list.resize(n);
  out.coef_list_list.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float a_i = at(lin.coef_list, i);
    auto& cols = out.index_list_list[i];
    auto& coefs = out.coef_list_list[i];
    cols.assign(lin.index_list.begin() + i, lin.index_list.end());
    coefs.reserve(n - i);
    coefs.push_back(a_i * a_i);
    const float twice = a_i + a_i;
    for (std::size_t j = i + 1; j < n; ++j) coefs.push_back(twice * at(lin.coef_list, j));
  }
  return out;
}

}  // namespace vf
