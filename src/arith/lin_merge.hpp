#pragma once
// The walk of add_lin, written into any pair of growing lists (a Lin's
// vectors, or the last rows of a form's two tables), so that a row of a
// quadratic form is merged in place in its table.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/failure.hpp"
#include "core/float_ops.hpp"

namespace vf {

/// add_lin_merge appending to out_index and out_coef, which start empty
/// and offer size, resize, data and push_back.
///
/// Merges forward into the result rows instead of inserting into a copy of
/// `index`: same entries, same order, one pass even for interleaved inputs.
/// Read as the in-place walk, the result built so far is the head of the
/// working copy and index[p..] its rest; so when coef[p] is missing, the
/// working copy's coefficients end exactly at the result's length.
template <class IndexOut, class CoefOut>
void add_lin_merge_into(std::span<const std::uint64_t> index, std::span<const float> coef,
                        std::span<const std::uint64_t> index_, std::span<const float> coef_,
                        float a, float a_, IndexOut&& out_index, CoefOut&& out_coef) {
  const std::size_t n = index.size(), n_ = index_.size();

  auto own = [&](std::size_t p) {
    if (p >= coef.size()) fail_index_out_of_bounds(out_coef.size(), out_coef.size(),
                                                   SourceLocation::current());
    return coef[p];
  };
  auto other = [&](std::size_t j) {
    check_index(coef_.size(), j);
    return coef_[j];
  };

  std::size_t p = 0, j = 0;
  if (coef.size() >= n && coef_.size() >= n_) {
    // Every coefficient is there (the usual case): no checks, and the result
    // is written through plain pointers into its final capacity (push_back
    // kept the loop's state in memory, about half again as slow). Plain
    // branches measured faster than a branch-free choice between x and y,
    // on interleaved indices and on random rows alike.
    out_index.resize(n + n_);
    out_coef.resize(n + n_);
    const std::uint64_t* const x_at = index.data();
    const std::uint64_t* const y_at = index_.data();
    const float* const c_at = coef.data();
    const float* const c_at_ = coef_.data();
    std::uint64_t* const index_to = out_index.data();
    float* const coef_to = out_coef.data();
    std::size_t k = 0;
    while (p < n && j < n_) {
      const std::uint64_t x = x_at[p], y = y_at[j];
      if (x < y) {
        index_to[k] = x;
        coef_to[k++] = c_at[p++] * a;
      } else if (y < x) {
        index_to[k] = y;
        coef_to[k++] = c_at_[j++] * a_;
      } else {
        const float scaled = c_at[p++] * a;
        const float scaled_ = c_at_[j++] * a_;
        const float sum = sum_first_nan(scaled, scaled_);
        index_to[k] = x;
        coef_to[k] = sum;
        k += sum != 0.0f;
      }
    }
    out_index.resize(k);
    out_coef.resize(k);
  }
  while (p < n && j < n_) {
    const std::uint64_t x = index[p], y = index_[j];
    if (x == y) {
      const float scaled = own(p) * a;
      const float scaled_ = other(j) * a_;
      const float sum = sum_first_nan(scaled, scaled_);
      if (sum != 0.0f) {
        out_index.push_back(x);
        out_coef.push_back(sum);
      }
      ++p;
      ++j;
    } else if (x < y) {
      out_coef.push_back(own(p) * a);
      out_index.push_back(x);
      ++p;
    } else {
      out_coef.push_back(other(j) * a_);
      out_index.push_back(y);
      ++j;
    }
  }
  for (; p < n; ++p) {
    out_coef.push_back(own(p) * a);
    out_index.push_back(index[p]);
  }
  for (; j < n_; ++j) {
    out_coef.push_back(other(j) * a_);
    out_index.push_back(index_[j]);
  }
}

}  // namespace vf
