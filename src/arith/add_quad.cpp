#include "arith/add_quad.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "arith/lin_merge.hpp"
#include "arith/scale.hpp"
#include "core/failure.hpp"

namespace vf {
namespace {

// A row held by one form is copied into the result and scaled on the way;
// a whole form returned by a shortcut is copied and scaled from a form the
// caller keeps (Form = const Quad), or taken over and scaled where it lies
// from a form the caller gives up (Form = Quad). The products are the same
// either way.
//
// Weight 1.0 is not multiplied at all: x * 1.0f is x, bit for bit, for
// every value but a signalling NaN, and none can be in a form: narrowing a
// Python float quiets it, and arithmetic never makes one. This keeps the
// join of two half-products (weights 1 and 1) from streaming every
// coefficient through the floating-point unit once more.
template <class Form>
constexpr bool kOwned = !std::is_const_v<Form>;

template <class Form>
Quad carry_form(float weight, Form& quad) {
  if constexpr (kOwned<Form>) {
    if (weight != 1.0f) times_coef_list_in_place(weight, quad.coef_list_list.values());
    return std::move(quad);
  } else {
    return scaled_copy(weight, quad);
  }
}

void carry_coefs(float weight, std::span<const float> coefs, Ragged<float>& out) {
  if (weight == 1.0f) {
    out.push_row(coefs);
    return;
  }
  times_coef_list_into(weight, coefs, out.add_row(coefs.size()).data());
}

// Merges forward into a new result instead of inserting rows into a copy of
// `quad`: same rows, same order, one pass. Read as the in-place walk, the
// result built so far is the head of the working copy and quad's rows from
// p on its rest. Every turn puts a coefficient row into the result, so
// out.coef_list_list always has one row per result row; a column row is
// skipped for a row of `quad` that has none (nothing reads it), after which
// the working copy's column rows end where out.index_list_list ends.
template <class Form>
Quad add_quad_walk(Form& quad, Form& quad_, float a, float a_) {
  const std::size_t n = quad.index_list.size(), n_ = quad_.index_list.size();
  if ((n == 0 && n_ == 0) || (a == 0.0f && a_ == 0.0f)) return Quad{};
  if (n == 0 || a == 0.0f) return carry_form(a_, quad_);
  if (n_ == 0 || a_ == 0.0f) return carry_form(a, quad);

  Quad out;
  out.index_list.reserve(n + n_);
  out.index_list_list.reserve(n + n_,
                              quad.index_list_list.entries() + quad_.index_list_list.entries());
  out.coef_list_list.reserve(n + n_,
                             quad.coef_list_list.entries() + quad_.coef_list_list.entries());
  auto& out_cols = out.index_list_list;
  auto& out_coefs = out.coef_list_list;

  // Row p of `quad`, standing at position i of the working copy.
  auto own = [&](const auto& rows, const auto& out_rows, std::size_t p, std::size_t i,
                 SourceLocation where = SourceLocation::current()) {
    if (p >= rows.size()) fail_index_out_of_bounds(out_rows.size(), i, where);
    return rows[p];
  };

  std::size_t p = 0, j = 0;
  while (p < n || j < n_) {
    const std::size_t i = out.index_list.size();
    if (p < n && j < n_ && quad.index_list[p] == quad_.index_list[j]) {
      const auto cols = own(quad.index_list_list, out_cols, p, i);
      const auto coefs = own(quad.coef_list_list, out_coefs, p, i);
      const auto cols_ = at(quad_.index_list_list, j);
      const auto coefs_ = at(quad_.coef_list_list, j);
      add_lin_merge_into(cols, coefs, cols_, coefs_, a, a_, out_cols.new_row(),
                         out_coefs.new_row());
      out.index_list.push_back(quad.index_list[p]);
      ++p;
      ++j;
    } else if (j == n_ || (p < n && quad.index_list[p] < quad_.index_list[j])) {
      const auto coefs = own(quad.coef_list_list, out_coefs, p, i);
      out.index_list.push_back(quad.index_list[p]);
      if (p < quad.index_list_list.size()) out_cols.push_row(quad.index_list_list[p]);
      carry_coefs(a, coefs, out_coefs);
      ++p;
    } else {
      const auto cols_ = at(quad_.index_list_list, j);
      // The column row goes in at position i of the working copy, which
      // needs at least i column rows before it.
      if (p >= quad.index_list_list.size() && out_cols.size() < i)
        fail_index_out_of_bounds(out_cols.size(), i, SourceLocation::current());
      const auto coefs_ = at(quad_.coef_list_list, j);
      out.index_list.push_back(quad_.index_list[j]);
      out_cols.push_row(cols_);
      carry_coefs(a_, coefs_, out_coefs);
      ++j;
    }
  }
  return out;
}

}  // namespace

Quad add_quad(const Quad& quad, const Quad& quad_, float a, float a_) {
  require_memory("add_quad", add_quad_need(quad, quad_));
  return add_quad_walk(quad, quad_, a, a_);
}

Quad add_quad(Quad&& quad, Quad&& quad_, float a, float a_) {
  return add_quad_walk(quad, quad_, a, a_);
}

}  // namespace vf
