#pragma once
// Integer values back from samples of binary digits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "qubo/name_table.hpp"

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

/// The labels of a sample matrix's columns, one name each: plain numbers
/// (held as (u, 0), as a plain NameTable holds them) or pairs.
struct ColumnLabels {
  std::vector<BinaryName> names;
  bool plain = false;
};

/// One row per sample, one column per integer variable, row-major.
struct DecodedValues {
  std::vector<double> values;
  std::size_t rows;
  std::size_t columns;
};

/// x_v = R_v + sum_d a_{v,d} * b_{p_v + d} for every sample and every
/// variable v < index_binindptr.size(), summed in double in digit order
/// (exact wherever the digit weights and offsets are integers below 2^53).
///
/// Column j of `samples` holds the digit of the binary index named
/// labels.names[j]; `names` names the binary indices. A digit whose name is
/// no label reads as 0.
///
/// Fails with InvalidInput when labels and the matrix's columns differ in
/// number, the labels are plain and the names pairs or the other way round
/// (both not empty), a label names no binary index, a label repeats, or a
/// sample value is neither 0 nor 1 (the first such value in row order, then
/// column order). Fails with the index-out-of-range failure, as obj_bin
/// does, for a variable beyond variable_A or variable_range and an empty
/// variable_range[v]; and with names.fail_unnamed(b) for a digit's binary
/// index b that `names` does not name.
///
/// Sized first (the result and the lookup tables): MemoryShortfall before
/// anything is allocated. Samples are decoded in parallel by rows.
DecodedValues decode_bin(const SampleMatrix& samples, const ColumnLabels& labels,
                         const NameTable& names,
                         const std::vector<std::uint64_t>& index_binindptr,
                         const std::vector<std::vector<float>>& variable_A,
                         const std::vector<std::vector<float>>& variable_range);

}  // namespace vf
