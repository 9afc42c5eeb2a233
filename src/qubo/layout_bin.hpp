#pragma once
// The bounded binary encoding of integer variables, as obj_bin takes it.

#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/need.hpp"

namespace vf {

/// The three tables of obj_bin for integer variables x_v in [lower, upper].
struct BinaryLayout {
  std::vector<std::uint64_t> index_binindptr;  // first binary index of v
  std::vector<std::vector<float>> variable_A;  // digit weights of v
  std::vector<std::vector<float>> variable_range;  // [lower, upper] of v
};

/// layout_bin of `variables` bounds whose ranges take `digits` binary digits
/// in all: the ranges, the index list, and the two tables of rows. Exact.
constexpr Need layout_bin_need(std::uint64_t variables, std::uint64_t digits) {
  constexpr std::uint64_t kRow = sizeof(std::vector<float>) + kBlockOverhead;
  return {vector_bytes<std::uint64_t>(variables) * 2 + Bytes::of(variables, 2 * kRow) +
              vector_bytes<float>(digits) + vector_bytes<float>(Bytes::of(variables, 2).value()),
          Tightness::exact};
}

/// Variable v with range m = upper_v - lower_v gets bit_length(m) digits:
/// weights 1, 2, ..., 2^(k-1) with k = bit_length(m) - 1, then the last
/// weight m - (2^k - 1), which lies in [1, 2^k]. The powers of two write
/// every integer of [0, 2^k - 1]; adding the last weight shifts that run to
/// end at m, and since the last weight is at most 2^k the two runs meet. So
/// lower + (digit sum) takes every integer of [lower, upper] and nothing
/// else. m = 0 gives no digits. Binary indices are consecutive from 0 in
/// variable order.
///
/// Bounds are read as long double, which holds every 64-bit integer. Fails
/// with InvalidInput naming the variable when the lists differ in length, a
/// bound is not a finite integer, lower > upper, a bound is beyond 2^62 or
/// not exact in single precision, or a weight is not exact in single
/// precision (a range past 2^24 whose last weight is odd and large, say).
/// Sized by layout_bin_need once the bounds are checked: MemoryShortfall
/// before anything is allocated.
BinaryLayout layout_bin(const std::vector<long double>& lower,
                        const std::vector<long double>& upper);

/// The checked bounds: each variable's range upper - lower, and the digits
/// of all of them, which size the layout.
struct BinaryRanges {
  std::vector<std::uint64_t> ranges;
  std::uint64_t digits = 0;
};

/// The checks of layout_bin, with its failures, and nothing allocated but
/// the ranges: so that a caller can size what it builds from the layout
/// before it is made.
BinaryRanges binary_ranges(const std::vector<long double>& lower,
                           const std::vector<long double>& upper);

/// layout_bin from bounds already checked by binary_ranges. Its one check
/// adds `objects`, what the caller builds from the layout.
BinaryLayout layout_bin(const std::vector<long double>& lower,
                        const std::vector<long double>& upper, const BinaryRanges& checked,
                        Bytes objects = Bytes{});

}  // namespace vf
