#pragma once
// Integer values back from samples of binary digits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/need.hpp"
#include "qubo/todict.hpp"

namespace vf {

/// How the items of a sample matrix are stored.
enum class SampleKind { kSigned, kUnsigned, kBool };

/// A two-dimensional view of sample values in memory owned elsewhere: item
/// (s, j) is the `itemsize`-byte integer at first + s * row_stride +
/// j * column_stride. Strides may be negative or zero.
struct SampleMatrix {
  const std::byte* first;
  std::size_t rows;
  std::size_t columns;
  std::ptrdiff_t row_stride;
  std::ptrdiff_t column_stride;
  std::size_t itemsize;  // 1, 2, 4 or 8
  SampleKind kind;
};

/// One row per sample, one column per integer variable, row-major.
struct DecodedValues {
  std::vector<double> values;
  std::size_t rows;
  std::size_t columns;
};

/// decode_bin of `samples` rows over `labels` columns, for `variables`
/// variables of `digits` digits in all: the decoded matrix (doubles), the
/// label lookup and the plan of each variable's digits. A bound: labels
/// that name no digit take less.
Need decode_bin_need(std::uint64_t samples, std::uint64_t labels, std::uint64_t variables,
                     std::uint64_t digits);

/// x_v = R_v + sum_d a_{v,d} * b_{p_v + d} for every sample and every
/// variable v < index_binindptr.size(), summed in double in digit order
/// (exact wherever the digit weights and offsets are integers below 2^53).
///
/// Column j of `samples` holds the digit of the binary index named
/// labels[j]; a binary index's name is the first two numbers of its
/// binindex_index entry. A digit whose name is no label reads as 0.
///
/// Fails with InvalidInput when labels and the matrix's columns differ in
/// number, a label names no entry of binindex_index, a label repeats, or a
/// sample value is neither 0 nor 1 (the first such value in row order, then
/// column order). Fails with the index-out-of-range failure, as obj_bin
/// does, for a variable beyond variable_A or variable_range, an empty
/// variable_range[v], and a digit's binary index beyond binindex_index or
/// whose entry holds fewer than two numbers.
///
/// Sized first (the result and the lookup tables): MemoryShortfall before
/// anything is allocated. Samples are decoded in parallel by rows.
DecodedValues decode_bin(const SampleMatrix& samples, const std::vector<BinaryName>& labels,
                         const std::vector<std::vector<std::uint64_t>>& binindex_index,
                         const std::vector<std::uint64_t>& index_binindptr,
                         const std::vector<std::vector<float>>& variable_A,
                         const std::vector<std::vector<float>>& variable_range);

}  // namespace vf
