#include "qubo/obj_bin.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "core/failure.hpp"
#include "costs/costs.hpp"

namespace vf {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

/// Room for n more elements with geometric growth: reserving the exact size
/// run after run would copy the whole vector every time.
template <class Vector>
void reserve_more(Vector& v, std::size_t n) {
  const std::size_t need = v.size() + n;
  if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

/// Room for `rows` more rows holding `entries` more entries in `out`,
/// growing each buffer geometrically.
void reserve_more(Quad& out, std::size_t rows, std::size_t entries) {
  reserve_more(out.index_list, rows);
  out.index_list_list.reserve_more(rows, entries);
  out.coef_list_list.reserve_more(rows, entries);
}

/// The binary digits of one integer variable: p_v and the weights a_{v,d}.
struct Digits {
  std::uint64_t first;
  const std::vector<float>* weights;

  std::size_t size() const { return weights->size(); }
  float operator[](std::size_t d) const { return (*weights)[d]; }
};

/// What the walk knows of one variable number.
struct VariableState {
  /// Result row of digit 0 once the variable's run is out, else kNone.
  std::size_t first_row = kNone;
  /// Start in Expansion::pending_ of first-column terms that reached the
  /// variable before its run, else kNone.
  std::size_t pending = kNone;
  /// Quad row (position) that last gave the variable a column block, and the
  /// block's start in that row's digit rows, not counting the digit pairs.
  std::size_t block_row = kNone;
  std::size_t block_start = 0;
};
static_assert(sizeof(VariableState) == costs::kVariableStateBytes);

class Expansion {
 public:
  Expansion(const Quad& quad, const Lin& lin, const std::vector<std::uint64_t>& index_binindptr,
            const std::vector<std::vector<float>>& variable_A,
            const std::vector<std::vector<float>>& variable_range)
      : quad_(quad),
        lin_(lin),
        index_binindptr_(index_binindptr),
        variable_A_(variable_A),
        variable_range_(variable_range),
        // Every variable number is tested against index_binindptr before its
        // state is touched, so this covers all of them.
        state_(index_binindptr.size()) {}

  Quad run() && {
    const auto& rows = quad_.index_list;
    const auto& lins = lin_.index_list;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows.size()) {
      const std::uint64_t r = rows[i];
      if (j == lins.size() || r < lins[j]) {
        quad_row(i, std::nullopt);
        ++i;
      } else if (r == lins[j]) {
        quad_row(i, j);
        ++i;
        ++j;
      } else {
        linear_only(j);
        ++j;
      }
    }
    for (; j < lins.size(); ++j) linear_only(j);
    append_column_only();
    return std::move(out_);
  }

 private:
  Digits digits(std::uint64_t v) const {
    const std::uint64_t first = at(index_binindptr_, v);
    return {first, &at(variable_A_, v)};
  }

  float offset(std::uint64_t v) const { return at(at(variable_range_, v), 0); }

  /// Appends v's run of rows that hold their own binary index alone, with
  /// 0.0 (a variable with a lin entry or met only as a column).
  std::size_t append_plain_run(std::uint64_t v, const Digits& dv) {
    const std::size_t n = dv.size();
    const std::size_t start = out_.rows();
    reserve_more(out_, n, n);
    for (std::size_t d = 0; d < n; ++d) {
      out_.open_row(dv.first + d);
      out_.push_entry(dv.first + d, 0.0f);
    }
    state_[v].first_row = start;
    return start;
  }

  /// Starts v's run in run_cols_ / run_coefs_, where a quad row builds it:
  /// one row per digit, holding its own binary index with 0.0, then with
  /// `pairs` the columns of the higher digits, also 0.0; room is made for
  /// `more` columns after them. The run lands in the result, at the row
  /// returned, once the quad row is done (end_run).
  std::size_t begin_run(std::uint64_t v, const Digits& dv, bool pairs, std::size_t more) {
    const std::size_t n = dv.size();
    if (run_cols_.size() < n) {
      run_cols_.resize(n);
      run_coefs_.resize(n);
    }
    for (std::size_t d = 0; d < n; ++d) {
      const std::size_t width = pairs ? n - d : 1;
      auto& cols = run_cols_[d];
      cols.clear();
      cols.reserve(width + more);
      for (std::size_t e = d; e < d + width; ++e) cols.push_back(dv.first + e);
      auto& coefs = run_coefs_[d];
      coefs.assign(width, 0.0f);
      coefs.reserve(width + more);
    }
    state_[v].first_row = out_.rows();
    return out_.rows();
  }

  /// Appends the run that begin_run started, of n rows from binary index first.
  void end_run(std::uint64_t first, std::size_t n) {
    std::size_t entries = 0;
    for (std::size_t d = 0; d < n; ++d) entries += run_cols_[d].size();
    reserve_more(out_, n, entries);
    for (std::size_t d = 0; d < n; ++d) out_.push_row(first + d, run_cols_[d], run_coefs_[d]);
  }

  /// Folds the first-column terms that other rows left for v into its run.
  void apply_pending(std::uint64_t v, std::size_t start, std::size_t n) {
    VariableState& state = state_[v];
    if (state.pending == kNone) return;
    for (std::size_t d = 0; d < n; ++d) first_column(start + d) += pending_[state.pending + d];
    state.pending = kNone;
  }

  /// The first coefficient of result row `row`, once its run is out.
  float& first_column(std::size_t row) { return out_.coef_list_list[row][0]; }

  /// Adds s * a_{c,e} to the first column of c's digit e: at once if c's run
  /// is out, else when it comes (or after the walk).
  void add_to_first_columns(std::uint64_t c, const Digits& dc, float s) {
    VariableState& state = state_[c];
    const std::size_t m = dc.size();
    if (state.first_row != kNone) {
      for (std::size_t e = 0; e < m; ++e) first_column(state.first_row + e) += s * dc[e];
      return;
    }
    if (state.pending == kNone) {
      state.pending = pending_.size();
      pending_.resize(pending_.size() + m, 0.0f);
      pending_variables_.push_back(c);
    }
    for (std::size_t e = 0; e < m; ++e) pending_[state.pending + e] += s * dc[e];
  }

  void linear_only(std::size_t j) {
    const std::uint64_t l = lin_.index_list[j];
    const Digits dl = digits(l);
    const float L = at(lin_.coef_list, j);
    const std::size_t start = append_plain_run(l, dl);
    for (std::size_t d = 0; d < dl.size(); ++d) first_column(start + d) = L * dl[d];
    apply_pending(l, start, dl.size());
  }

  /// Quad-only step (no lin) and joint step (lin entry j) for quad row i.
  void quad_row(std::size_t i, std::optional<std::size_t> j) {
    const std::uint64_t r = quad_.index_list[i];
    const Digits dr = digits(r);
    const std::size_t n = dr.size();
    const bool joint = j.has_value();
    const float L = joint ? at(lin_.coef_list, *j) : 0.0f;
    const auto cols = at(quad_.index_list_list, i);
    const auto coefs = at(quad_.coef_list_list, i);

    // The digit pairs of a diagonal entry come right after the first column,
    // wherever the entry stands in the row, so that off-diagonal blocks sit
    // at one offset in every digit row.
    // The width of the row's blocks, to reserve: exact for ascending columns;
    // a column not above every one before it is left out, so repeats never
    // inflate the row. A hint only: bad numbers fail below, in order.
    bool has_diagonal = false;
    std::size_t cross_width = 0;
    std::optional<std::uint64_t> highest;
    for (const std::uint64_t c : cols) {
      if (c == r) {
        has_diagonal = true;
      } else if (c < variable_A_.size() && (!highest || c > *highest)) {
        cross_width += variable_A_[c].size();
      }
      if (!highest || c > *highest) highest = c;
    }
    const std::size_t start = begin_run(r, dr, has_diagonal, cross_width);
    if (joint) {
      for (std::size_t d = 0; d < n; ++d) run_coefs_[d][0] = L * dr[d];
    }

    std::optional<float> R_r;
    bool diagonal_seen = false;
    bool has_cross = false;
    cross_first_.assign(n, 0.0f);
    std::size_t width = 1;  // columns of the blocks so far, digit pairs aside
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const float q = at(coefs, k);
      if (!R_r) R_r = offset(r);
      const std::uint64_t c = cols[k];
      if (c == r) {
        diagonal(dr, q, *R_r, /*assign=*/!diagonal_seen, joint);
        diagonal_seen = true;
      } else {
        cross(i, dr, has_diagonal, c, q, *R_r, width);
        has_cross = true;
      }
    }
    // Offset terms of the off-diagonal entries go after the diagonal value,
    // so a row with a diagonal entry only keeps exactly its D_d.
    if (has_cross) {
      for (std::size_t d = 0; d < n; ++d) run_coefs_[d][0] += cross_first_[d];
    }
    end_run(dr.first, n);
    apply_pending(r, start, n);
  }

  /// q x_r^2 with b*b = b. The first diagonal entry sets the values (after
  /// L a_d in a joint step); a repeated one adds to them.
  void diagonal(const Digits& dr, float q, float R, bool assign, bool joint) {
    const std::size_t n = dr.size();
    const float twice_R = R + R;
    const float twice_q = q + q;
    for (std::size_t d = 0; d < n; ++d) {
      auto& row = run_coefs_[d];
      const float a_d = dr[d];
      const float value = (q * a_d) * (a_d + twice_R);
      row[0] = assign && !joint ? value : row[0] + value;
      const float pair = twice_q * a_d;
      for (std::size_t e = d + 1; e < n; ++e) {
        const float v = pair * dr[e];
        row[e - d] = assign ? v : row[e - d] + v;
      }
    }
  }

  /// q x_r x_c, c != r: the digit products on r's rows, in one block of c's
  /// columns per row (a repeated c adds into its block), and the two offset
  /// terms on the first columns of r and of c.
  void cross(std::size_t i, const Digits& dr, bool has_diagonal,
             std::uint64_t c, float q, float R_r, std::size_t& width) {
    const Digits dc = digits(c);
    const float R_c = offset(c);
    const std::size_t n = dr.size();
    const std::size_t m = dc.size();
    VariableState& state = state_[c];
    const bool repeated = state.block_row == i;
    if (!repeated) {
      state.block_row = i;
      state.block_start = width;
      width += m;
    }
    const float q_R_c = q * R_c;
    for (std::size_t d = 0; d < n; ++d) {
      auto& cols = run_cols_[d];
      auto& coefs = run_coefs_[d];
      const float a_d = dr[d];
      cross_first_[d] += q_R_c * a_d;
      const float q_a_d = q * a_d;
      if (repeated) {
        const std::size_t at_block = state.block_start + (has_diagonal ? n - 1 - d : 0);
        for (std::size_t e = 0; e < m; ++e) coefs[at_block + e] += q_a_d * dc[e];
      } else {
        for (std::size_t e = 0; e < m; ++e) {
          cols.push_back(dc.first + e);
          coefs.push_back(q_a_d * dc[e]);
        }
      }
    }
    add_to_first_columns(c, dc, q * R_r);
  }

  /// Runs for the variables met only as columns, in ascending order.
  void append_column_only() {
    std::vector<std::uint64_t> left;
    for (const std::uint64_t v : pending_variables_) {
      if (state_[v].pending != kNone) left.push_back(v);
    }
    std::sort(left.begin(), left.end());
    for (const std::uint64_t v : left) {
      const Digits dv = digits(v);
      const std::size_t start = append_plain_run(v, dv);
      apply_pending(v, start, dv.size());
    }
  }

  const Quad& quad_;
  const Lin& lin_;
  const std::vector<std::uint64_t>& index_binindptr_;
  const std::vector<std::vector<float>>& variable_A_;
  const std::vector<std::vector<float>>& variable_range_;

  Quad out_;
  std::vector<VariableState> state_;
  std::vector<float> pending_;
  std::vector<std::uint64_t> pending_variables_;
  std::vector<float> cross_first_;  // offset terms of one row's off-diagonal entries
  // The run of the quad row being walked, one row per digit: its rows grow
  // side by side, so they are built here and appended whole. Kept from row
  // to row, so that their buffers are reused.
  std::vector<std::vector<std::uint64_t>> run_cols_;
  std::vector<std::vector<float>> run_coefs_;
};

}  // namespace

Quad obj_bin(const Quad& quad, const Lin& lin, const std::vector<std::uint64_t>& index_binindptr,
             const std::vector<std::vector<float>>& variable_A,
             const std::vector<std::vector<float>>& variable_range) {
  if (const auto need = costs::obj_bin(quad, lin, index_binindptr, variable_A, variable_range))
    require_memory("obj_bin", *need);
  return Expansion(quad, lin, index_binindptr, variable_A, variable_range).run();
}

}  // namespace vf
