#include "qubo/layout_bin.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/invalid_input.hpp"
#include "core/number_text.hpp"
#include "costs/costs.hpp"

namespace vf {
namespace {

// Bounds up to this size keep every range below 2^63, so ranges and digit
// counts are plain 64-bit integer arithmetic.
constexpr long double kLargestBound = 0x1p62L;

[[noreturn]] void fail(std::size_t v, const std::string& what) {
  throw InvalidInput("variable " + std::to_string(v) + ": " + what);
}

bool exact_in_single(long double value) {
  return static_cast<long double>(static_cast<float>(value)) == value;
}

/// The bound as an integer, or InvalidInput naming variable v.
std::int64_t checked_bound(std::size_t v, const char* which, long double value) {
  const std::string name = std::string(which) + " bound " + show_number(value);
  if (!std::isfinite(value) || value != std::trunc(value)) fail(v, name + " is not an integer");
  if (std::fabs(value) > kLargestBound) fail(v, name + " is beyond 2^62 in magnitude");
  if (!exact_in_single(value)) fail(v, name + " is not exact in single precision");
  return static_cast<std::int64_t>(value);
}

/// The last weight m - (2^k - 1) for k = bit_length(m) - 1; m > 0.
std::uint64_t last_weight(std::uint64_t m) {
  const std::uint64_t k = std::bit_width(m) - 1;
  return m - ((std::uint64_t{1} << k) - 1);
}

}  // namespace

BinaryRanges binary_ranges(const std::vector<long double>& lower,
                           const std::vector<long double>& upper) {
  const std::size_t n = lower.size();
  if (upper.size() != n)
    throw InvalidInput("lower_list has " + std::to_string(n) + " bounds but upper_list has " +
                       std::to_string(upper.size()));

  // Checked in full before sizing, so the digit counts are exact.
  BinaryRanges checked;
  checked.ranges.reserve(n);
  for (std::size_t v = 0; v < n; ++v) {
    const std::int64_t lo = checked_bound(v, "lower", lower[v]);
    const std::int64_t hi = checked_bound(v, "upper", upper[v]);
    if (lo > hi)
      fail(v, "lower bound " + show_number(lower[v]) + " is above upper bound " +
                  show_number(upper[v]));
    // Up to 2^63: fits unsigned, not signed.
    const std::uint64_t m = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (m > 0 && !exact_in_single(static_cast<long double>(last_weight(m))))
      fail(v, "the digit weight " + std::to_string(last_weight(m)) + " of the range " +
                  std::to_string(m) + " is not exact in single precision");
    checked.ranges.push_back(m);
    checked.digits += static_cast<std::uint64_t>(std::bit_width(m));
  }
  return checked;
}

BinaryLayout layout_bin(const std::vector<long double>& lower,
                        const std::vector<long double>& upper) {
  return layout_bin(lower, upper, binary_ranges(lower, upper));
}

BinaryLayout layout_bin(const std::vector<long double>& lower,
                        const std::vector<long double>& upper, const BinaryRanges& checked) {
  const std::size_t n = checked.ranges.size();
  require_memory("layout_bin", costs::layout_bin(n, checked.digits));

  BinaryLayout layout;
  layout.index_binindptr.reserve(n);
  layout.variable_A.reserve(n);
  layout.variable_range.reserve(n);
  std::uint64_t next = 0;
  for (std::size_t v = 0; v < n; ++v) {
    const std::uint64_t m = checked.ranges[v];
    const int width = std::bit_width(m);
    layout.index_binindptr.push_back(next);
    auto& weights = layout.variable_A.emplace_back();
    weights.reserve(width);
    for (int d = 0; d + 1 < width; ++d) weights.push_back(static_cast<float>(std::uint64_t{1} << d));
    if (m > 0) weights.push_back(static_cast<float>(last_weight(m)));
    layout.variable_range.push_back(
        {static_cast<float>(lower[v]), static_cast<float>(upper[v])});
    next += width;
  }
  return layout;
}

}  // namespace vf
