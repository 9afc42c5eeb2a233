#include "products/square.hpp"

#include "products/square_rows.hpp"

namespace vf {
namespace {

template <class Diagonal>
Quad square(const char* operation, const Lin& lin, Diagonal diagonal) {
  const std::size_t n = lin.index_list.size();
  require_memory(operation, square_need(n));
  // Rows are appended in order into tables sized once: a few allocations
  // whatever n is.
  Quad out;
  lay_out_square_rows(out, n);
  for (std::size_t i = 0; i < n; ++i)
    fill_square_row(lin.index_list, lin.coef_list, i, diagonal, out.index_list_list[i].data(),
                    out.coef_list_list[i].data());
  out.index_list = lin.index_list;
  return out;
}

}  // namespace

Quad pow_lin(const Lin& lin) { return square("pow_lin", lin, SquareDiagonal{}); }

Quad pow_cond_bin(const Lin& lin, float c) {
  const float d = c + c;
  // Factored form on purpose: a*(a+d) rounds differently from a*a + d*a.
  return square("pow_cond_bin", lin, [d](float a) { return a * (a + d); });
}

}  // namespace vf
