#include "qubo/decode_bin.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "core/failure.hpp"
#include "core/invalid_input.hpp"
#include "core/parallel.hpp"
#include "qubo/label_table.hpp"
#include "qubo/sample_item.hpp"

namespace vf {
namespace {

// Sample cells per task: enough that handing a task to the pool pays.
constexpr std::size_t kCellsPerTask = std::size_t{1} << 16;
constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

std::string show(const BinaryName& name, bool plain) {
  if (plain) return std::to_string(name.first);
  return "(" + std::to_string(name.first) + ", " + std::to_string(name.second) + ")";
}

std::string label_text(const ColumnLabels& labels, std::size_t j) {
  return "labels[" + std::to_string(j) + "] = " + show(labels.names[j], labels.plain);
}

/// What the decoding reads of each sample row: per variable its offset and
/// a run of digits, each the byte offset of its column in a row and its
/// weight; and the columns no digit reads, which are still checked.
struct Plan {
  std::vector<double> base;
  std::vector<std::size_t> run_end;
  std::vector<std::ptrdiff_t> digit_offset;
  std::vector<double> digit_weight;
  std::vector<std::ptrdiff_t> unread_offset;
};

const BinaryName& name_of(const NameTable& names, std::uint64_t b) {
  if (!names.named(b)) names.fail_unnamed(b);
  return names[b];
}

/// Fails for the first label (by column) that no digit read and that names
/// no binary index either.
void check_unread_labels(const ColumnLabels& labels, const LabelTable& table,
                         std::vector<bool> named, const NameTable& names) {
  if (std::all_of(named.begin(), named.end(), [](bool r) { return r; })) return;
  for (std::size_t b = 0; b < names.size(); ++b) {
    if (!names.named(b)) continue;
    const std::size_t j = table.column(names[b]);
    if (j != LabelTable::kAbsent) named[j] = true;
  }
  for (std::size_t j = 0; j < labels.names.size(); ++j)
    if (!named[j]) throw InvalidInput(label_text(labels, j) + " names no binary index");
}

Plan make_plan(const SampleMatrix& samples, const ColumnLabels& column_labels,
               const NameTable& names, const std::vector<std::uint64_t>& index_binindptr,
               const std::vector<std::vector<float>>& variable_A,
               const std::vector<std::vector<float>>& variable_range) {
  const std::vector<BinaryName>& labels = column_labels.names;
  const LabelTable table(labels);
  if (const auto [j, i] = table.first_repeat(); j != LabelTable::kAbsent)
    throw InvalidInput(label_text(column_labels, j) + " repeats labels[" + std::to_string(i) +
                       "]");

  Plan plan;
  const std::size_t n = index_binindptr.size();
  plan.base.reserve(n);
  plan.run_end.reserve(n);
  std::vector<bool> read(labels.size(), false);
  for (std::size_t v = 0; v < n; ++v) {
    const auto& weights = at(variable_A, v);
    plan.base.push_back(at(at(variable_range, v), 0));
    const std::uint64_t p = index_binindptr[v];
    for (std::size_t d = 0; d < weights.size(); ++d) {
      const std::size_t j = table.column(name_of(names, p + d));
      if (j == LabelTable::kAbsent) continue;  // an unlabelled digit reads as 0
      read[j] = true;
      plan.digit_offset.push_back(static_cast<std::ptrdiff_t>(j) * samples.column_stride);
      plan.digit_weight.push_back(weights[d]);
    }
    plan.run_end.push_back(plan.digit_offset.size());
  }
  check_unread_labels(column_labels, table, read, names);
  for (std::size_t j = 0; j < labels.size(); ++j)
    if (!read[j]) plan.unread_offset.push_back(static_cast<std::ptrdiff_t>(j) * samples.column_stride);
  return plan;
}

/// Decodes the Block rows from s on: Block independent sums per digit, so
/// the additions of different samples overlap instead of waiting on each
/// other, and each digit's column and weight are loaded once per block.
/// Returns whether every value read was 0 or 1.
template <class Item, std::size_t Block>
bool decode_block(const SampleMatrix& samples, const Plan& plan, double* out, std::size_t s) {
  const std::size_t n = plan.base.size();
  const std::byte* rows[Block];
  for (std::size_t i = 0; i < Block; ++i)
    rows[i] = samples.first + static_cast<std::ptrdiff_t>(s + i) * samples.row_stride;
  std::uint64_t seen = 0;  // the bits of every value read: 0 or 1 if all are digits
  std::size_t k = 0;
  for (std::size_t v = 0; v < n; ++v) {
    double value[Block];
    for (std::size_t i = 0; i < Block; ++i) value[i] = plan.base[v];
    for (const std::size_t stop = plan.run_end[v]; k < stop; ++k) {
      const std::ptrdiff_t offset = plan.digit_offset[k];
      const double weight = plan.digit_weight[k];
      for (std::size_t i = 0; i < Block; ++i) {
        const std::uint64_t b = sample_item_at<Item>(rows[i], offset);
        seen |= b;
        value[i] += weight * static_cast<double>(b);
      }
    }
    for (std::size_t i = 0; i < Block; ++i) out[(s + i) * n + v] = value[i];
  }
  for (const std::ptrdiff_t offset : plan.unread_offset)
    for (std::size_t i = 0; i < Block; ++i) seen |= sample_item_at<Item>(rows[i], offset);
  return seen <= 1;
}

/// Decodes rows [begin, end); returns the first row holding a value other
/// than 0 or 1, or kNoRow.
template <class Item>
std::size_t decode_rows(const SampleMatrix& samples, const Plan& plan, double* out,
                        std::size_t begin, std::size_t end) {
  constexpr std::size_t kBlock = 8;
  std::size_t s = begin;
  for (; s + kBlock <= end; s += kBlock) {
    if (decode_block<Item, kBlock>(samples, plan, out, s)) continue;
    // Which row of the block: each alone, in order.
    for (std::size_t t = s;; ++t)
      if (!decode_block<Item, 1>(samples, plan, out, t)) return t;
  }
  for (; s < end; ++s)
    if (!decode_block<Item, 1>(samples, plan, out, s)) return s;
  return kNoRow;
}

template <class Item>
void decode_all(const SampleMatrix& samples, const Plan& plan, double* out) {
  const std::size_t cells = std::max<std::size_t>(1, plan.digit_offset.size() + plan.base.size());
  const std::size_t grain = std::max<std::size_t>(1, kCellsPerTask / cells);
  std::atomic<std::size_t> bad_row{kNoRow};
  parallel_for_ranges(samples.rows, grain, [&](std::size_t begin, std::size_t end) {
    const std::size_t bad = decode_rows<Item>(samples, plan, out, begin, end);
    std::size_t seen = bad_row.load();
    while (bad < seen && !bad_row.compare_exchange_weak(seen, bad)) {
    }
  });
  // Rows past a bad one in its range were not decoded: a lower bad row in
  // another range cannot hide there, since every range stops only at its own.
  if (const std::size_t s = bad_row.load(); s != kNoRow) fail_bad_sample_value<Item>(samples, s);
}

template <class Signed, class Unsigned>
void decode_by_sign(const SampleMatrix& samples, const Plan& plan, double* out) {
  if (samples.kind == SampleKind::kSigned)
    decode_all<Signed>(samples, plan, out);
  else
    decode_all<Unsigned>(samples, plan, out);
}

Need decode_need(const SampleMatrix& samples, const std::vector<BinaryName>& labels,
                 const std::vector<std::uint64_t>& index_binindptr,
                 const std::vector<std::vector<float>>& variable_A) {
  const std::size_t n = index_binindptr.size();
  std::uint64_t digits = 0;
  for (std::size_t v = 0; v < std::min(n, variable_A.size()); ++v) digits += variable_A[v].size();
  return decode_bin_need(samples.rows, labels.size(), n, digits);
}

/// Fails when the labels and the names are of two kinds: a plain u is held
/// as (u, 0), and a pair (u, 0) must not be taken for it.
void check_kinds(const ColumnLabels& labels, const NameTable& names) {
  if (labels.names.empty() || names.size() == 0 || labels.plain == names.is_plain()) return;
  throw InvalidInput(labels.plain
                         ? "labels are plain numbers but binindex_index names binary indices by pairs"
                         : "labels are pairs but binindex_index names binary indices by plain numbers");
}

}  // namespace

Need decode_bin_need(std::uint64_t samples, std::uint64_t labels, std::uint64_t variables,
                     std::uint64_t digits) {
  return {Bytes::of(samples, variables) * sizeof(double) + LabelTable::bytes(labels) +
              Bytes::of(variables, sizeof(double) + sizeof(std::size_t)) +
              Bytes::of(digits, sizeof(std::ptrdiff_t) + sizeof(double)) +
              vector_bytes<std::ptrdiff_t>(labels) + Bytes(labels / 8 + 1) * 2,
          Tightness::bound};
}

DecodedValues decode_bin(const SampleMatrix& samples, const ColumnLabels& column_labels,
                         const NameTable& names,
                         const std::vector<std::uint64_t>& index_binindptr,
                         const std::vector<std::vector<float>>& variable_A,
                         const std::vector<std::vector<float>>& variable_range) {
  const std::vector<BinaryName>& labels = column_labels.names;
  if (labels.size() != samples.columns)
    throw InvalidInput("samples have " + std::to_string(samples.columns) +
                       " columns but labels name " + std::to_string(labels.size()));
  check_kinds(column_labels, names);
  require_memory("decode_bin", decode_need(samples, labels, index_binindptr, variable_A));
  const Plan plan =
      make_plan(samples, column_labels, names, index_binindptr, variable_A, variable_range);

  DecodedValues result{std::vector<double>(samples.rows * plan.base.size()), samples.rows,
                       plan.base.size()};
  double* out = result.values.data();
  switch (samples.itemsize) {
    case 1:
      if (samples.kind == SampleKind::kBool)
        decode_all<std::uint8_t>(samples, plan, out);
      else
        decode_by_sign<std::int8_t, std::uint8_t>(samples, plan, out);
      break;
    case 2: decode_by_sign<std::int16_t, std::uint16_t>(samples, plan, out); break;
    case 4: decode_by_sign<std::int32_t, std::uint32_t>(samples, plan, out); break;
    case 8: decode_by_sign<std::int64_t, std::uint64_t>(samples, plan, out); break;
    default: fail_result("a sample item of " + std::to_string(samples.itemsize) + " bytes");
  }
  return result;
}

}  // namespace vf
