#include "qubo/expand_bin.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <string>

#include "core/exact_sum.hpp"
#include "core/invalid_input.hpp"

namespace vf {
namespace {

[[noreturn]] void fail_variable(std::size_t i, std::size_t p, std::uint64_t v,
                                const std::string& what) {
  throw InvalidInput("row " + std::to_string(i) + ", position " + std::to_string(p) +
                     ": variable " + std::to_string(v) + " " + what);
}

std::string entries(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

/// The digits of all rows, once every variable's layout is checked.
std::uint64_t count_digits(const IntegerRows& rows) {
  const RowStructure& s = rows.structure;
  std::uint64_t digits = 0;
  for (std::size_t i = 0; i < s.rows(); ++i)
    for (std::size_t p = s.begin(i); p < s.end(i); ++p) {
      const std::uint64_t v = s.indices[p];
      if (v >= rows.index_binindptr.size())
        fail_variable(i, p, v, "is beyond index_binindptr (" +
                                   entries(rows.index_binindptr.size()) + ")");
      if (v >= rows.variable_A.size())
        fail_variable(i, p, v, "is beyond variable_A (" + entries(rows.variable_A.size()) + ")");
      if (v >= rows.variable_range.size() || rows.variable_range[v].empty())
        fail_variable(i, p, v, "has no offset in variable_range");
      const std::uint64_t n = rows.variable_A[v].size();
      if (n > 0 && n - 1 > std::numeric_limits<std::uint64_t>::max() - rows.index_binindptr[v])
        fail_variable(i, p, v, "has digits past the largest index 2^64 - 1");
      digits += n;
    }
  return digits;
}

/// Sorts the row's digits [from, to) by binary index when they are not in
/// order, and refuses an index met twice.
void order_row(std::size_t i, std::vector<std::uint64_t>& indices, std::vector<float>& coefs,
               std::size_t from, std::size_t to) {
  auto first = indices.begin() + static_cast<std::ptrdiff_t>(from);
  auto last = indices.begin() + static_cast<std::ptrdiff_t>(to);
  if (std::adjacent_find(first, last, std::greater_equal<>()) == last) return;
  if (!std::is_sorted(first, last)) {
    std::vector<std::size_t> order(to - from);
    std::iota(order.begin(), order.end(), from);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return indices[x] < indices[y]; });
    std::vector<std::uint64_t> sorted_indices;
    std::vector<float> sorted_coefs;
    sorted_indices.reserve(order.size());
    sorted_coefs.reserve(order.size());
    for (std::size_t k : order) {
      sorted_indices.push_back(indices[k]);
      sorted_coefs.push_back(coefs[k]);
    }
    std::copy(sorted_indices.begin(), sorted_indices.end(), first);
    std::copy(sorted_coefs.begin(), sorted_coefs.end(),
              coefs.begin() + static_cast<std::ptrdiff_t>(from));
  }
  const auto repeated = std::adjacent_find(first, last);
  if (repeated != last)
    throw InvalidInput("row " + std::to_string(i) + ": binary index " +
                       std::to_string(*repeated) + " is a digit of two of its variables");
}

}  // namespace

ExpandedRows expand_bin(const IntegerRows& rows) {
  const RowStructure& s = rows.structure;
  check_row_structure(s, rows.coefs.size(), {});
  const std::uint64_t digits = count_digits(rows);
  const std::size_t n = s.rows();
  require_memory("expand_bin", vector_bytes<std::uint64_t>(n + 1) +
                                   Bytes::of(digits, sizeof(std::uint64_t) + sizeof(float)) +
                                   vector_bytes<double>(n));
  ExpandedRows out;
  out.indptr.reserve(n + 1);
  out.indices.reserve(digits);
  out.coefs.reserve(digits);
  out.offsets.reserve(n);
  out.indptr.push_back(0);
  for (std::size_t i = 0; i < n; ++i) {
    ExactSum offset;
    const std::size_t from = out.indices.size();
    for (std::size_t p = s.begin(i); p < s.end(i); ++p) {
      const std::uint64_t v = s.indices[p];
      const float a = rows.coefs[p];
      const std::uint64_t first = rows.index_binindptr[v];
      const std::vector<float>& weights = rows.variable_A[v];
      for (std::size_t d = 0; d < weights.size(); ++d) {
        out.indices.push_back(first + d);
        out.coefs.push_back(a * weights[d]);
      }
      // Two floats' product is exact in double.
      offset.add(static_cast<double>(a) * static_cast<double>(rows.variable_range[v][0]));
    }
    order_row(i, out.indices, out.coefs, from, out.indices.size());
    out.indptr.push_back(out.indices.size());
    out.offsets.push_back(offset.total());
  }
  return out;
}

}  // namespace vf
