#pragma once
// The triangular row layout shared by the squares: row r of the square of the
// n terms (idx, a) holds the columns idx[r], ..., idx[n-1] and the
// coefficients diagonal(a[r]), then (a[r] + a[r]) * a[j] for j = r+1 ... n-1.
// Every square fills its rows through fill_square_row, so the serial and the
// threaded square agree bit for bit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/failure.hpp"
#include "core/memory_budget.hpp"

namespace vf {

/// The cross coefficients (a[r] + a[r]) * a[j] as a forward range, so that
/// a row is written in one pass, without zero-filling it first.
class CrossTerms {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = float;
  using difference_type = std::ptrdiff_t;
  using pointer = const float*;
  using reference = float;

  CrossTerms() = default;
  CrossTerms(const float* a, float twice) : a_(a), twice_(twice) {}
  float operator*() const { return twice_ * *a_; }
  CrossTerms& operator++() {
    ++a_;
    return *this;
  }
  CrossTerms operator++(int) {
    CrossTerms before = *this;
    ++a_;
    return before;
  }
  friend bool operator==(const CrossTerms& x, const CrossTerms& y) { return x.a_ == y.a_; }

 private:
  const float* a_ = nullptr;
  float twice_ = 0.0f;
};

/// Fills row r (r < idx.size()) into cols and coefs, replacing what they held.
/// The row reads a[r] ... a[n-1]; when coef is shorter than that, it fails
/// with the index-out-of-range failure at the first coefficient missing,
/// before anything is written.
template <class Diagonal>
void fill_square_row(const std::vector<std::uint64_t>& idx, const std::vector<float>& coef,
                     std::size_t r, Diagonal diagonal, std::vector<std::uint64_t>& cols,
                     std::vector<float>& coefs,
                     SourceLocation where = SourceLocation::current()) {
  const std::size_t n = idx.size();
  // One bounds test up front keeps the inner loop free of checks.
  if (coef.size() < n) fail_index_out_of_bounds(coef.size(), std::max(r, coef.size()), where);
  cols.assign(idx.begin() + static_cast<std::ptrdiff_t>(r), idx.end());
  const float* a = coef.data();
  const float a_r = a[r];
  const float twice = a_r + a_r;
  coefs.clear();
  coefs.reserve(n - r);
  coefs.push_back(diagonal(a_r));
  coefs.insert(coefs.end(), CrossTerms(a + r + 1, twice), CrossTerms(a + n, twice));
}

/// a * a: the diagonal of the plain square.
struct SquareDiagonal {
  float operator()(float a) const { return a * a; }
};

}  // namespace vf
