#include "qubo/evaluate.hpp"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "arith/form_check.hpp"
#include "core/failure.hpp"
#include "core/invalid_input.hpp"
#include "core/out_of_form.hpp"
#include "core/parallel.hpp"
#include "qubo/sample_item.hpp"

namespace vf {
namespace {

// Terms per task: enough that handing a task to the pool pays.
constexpr std::size_t kTermsPerTask = std::size_t{1} << 16;
constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

/// Samples per task when each costs `terms` terms.
std::size_t grain_for(std::size_t terms) {
  return std::max<std::size_t>(1, kTermsPerTask / std::max<std::size_t>(1, terms));
}

/// Lowers `first` to `row` when it is lower: the first bad row over all
/// ranges of a map.
void lower_to(std::atomic<std::size_t>& first, std::size_t row) {
  std::size_t seen = first.load();
  while (row < seen && !first.compare_exchange_weak(seen, row)) {
  }
}

/// check_quad_form names the operand as an item of a list: here it is the
/// one argument "qubo".
void check_qubo_form(const Quad& form) {
  try {
    check_quad_form(form, "qubo", 0);
  } catch (const OutOfForm& failure) {
    const std::string text = failure.what();
    constexpr std::string_view kItem = "qubo[0]";
    throw OutOfForm(text.starts_with(kItem) ? "qubo" + text.substr(kItem.size()) : text);
  }
}

/// The smallest binary index of the form at or past `columns`, or nothing.
std::optional<std::uint64_t> first_index_past(const Quad& form, std::uint64_t columns) {
  std::optional<std::uint64_t> first;
  auto consider = [&](std::span<const std::uint64_t> ascending) {
    const auto it = std::lower_bound(ascending.begin(), ascending.end(), columns);
    if (it != ascending.end() && (!first || *it < *first)) first = *it;
  };
  consider(form.index_list);
  for (std::size_t r = 0; r < form.rows(); ++r) consider(form.columns(r));
  return first;
}

// ---- samples ----

const std::byte* row_of(const SampleMatrix& samples, std::size_t s) {
  return samples.first + static_cast<std::ptrdiff_t>(s) * samples.row_stride;
}

// Samples evaluated together: one bit each in a byte per variable.
constexpr std::size_t kBlock = 8;

/// kLanes[m][b]: all ones where bit b of m is set, else zero; a coefficient's
/// bits and-ed with it give the coefficient or +0.0.
struct Lanes {
  alignas(64) std::uint64_t mask[256][kBlock];
  constexpr Lanes() : mask{} {
    for (std::size_t m = 0; m < 256; ++m)
      for (std::size_t b = 0; b < kBlock; ++b) mask[m][b] = (m >> b) & 1 ? ~std::uint64_t{0} : 0;
  }
};
constexpr Lanes kLanes{};

/// Writes bits[j] = the values of column j in the rows from s on (bit b for
/// row s + b; rows past `end` read as 0) and returns the OR of every value
/// read: 0 or 1 when all are.
template <class Item>
std::uint64_t gather_block(const SampleMatrix& samples, std::size_t s, std::size_t end,
                           std::uint8_t* bits) {
  const std::size_t count = std::min(kBlock, end - s);
  const std::ptrdiff_t stride = samples.column_stride;
  std::fill(bits, bits + samples.columns, std::uint8_t{0});
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < count; ++b) {
    const std::byte* row = row_of(samples, s + b);
    if (stride == static_cast<std::ptrdiff_t>(sizeof(Item))) {
      for (std::size_t j = 0; j < samples.columns; ++j) {
        const std::uint64_t x = sample_item_at<Item>(row, static_cast<std::ptrdiff_t>(j * sizeof(Item)));
        seen |= x;
        bits[j] = static_cast<std::uint8_t>(bits[j] | ((x & 1) << b));
      }
    } else {
      for (std::size_t j = 0; j < samples.columns; ++j) {
        const std::uint64_t x = sample_item_at<Item>(row, static_cast<std::ptrdiff_t>(j) * stride);
        seen |= x;
        bits[j] = static_cast<std::uint8_t>(bits[j] | ((x & 1) << b));
      }
    }
  }
  return seen;
}

/// The first row from s on holding a value other than 0 or 1.
template <class Item>
std::size_t bad_row_of_block(const SampleMatrix& samples, std::size_t s, std::uint8_t* bits) {
  for (std::size_t t = s;; ++t)
    if (gather_block<Item>(samples, t, t + 1, bits) > 1) return t;
}

/// The energies of the rows of a block, from their bits: kBlock folds side by
/// side, each entry adding its coefficient masked to +0.0 in the lanes whose
/// product is 0. A row whose variable is 0 in every lane is skipped: adding
/// +0.0 leaves a fold from +0.0 as it is (such a fold is never -0.0).
void energies_block(const Quad& form, const std::uint8_t* bits, double offset, double* out,
                    std::size_t count) {
  double sum[kBlock] = {};
  for (std::size_t r = 0; r < form.rows(); ++r) {
    const std::uint8_t head = bits[form.index_list[r]];
    if (head == 0) continue;
    const auto columns = form.columns(r);
    const auto coefs = form.coefs(r);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::uint64_t coef = std::bit_cast<std::uint64_t>(static_cast<double>(coefs[k]));
      const std::uint64_t* lanes = kLanes.mask[head & bits[columns[k]]];
      for (std::size_t b = 0; b < kBlock; ++b) sum[b] += std::bit_cast<double>(coef & lanes[b]);
    }
  }
  for (std::size_t b = 0; b < count; ++b) out[b] = sum[b] + offset;
}

template <class Item>
void energies_all(const Quad& form, const SampleMatrix& samples, double offset, double* out) {
  const std::size_t terms = form.index_list_list.entries() + form.rows() + samples.columns;
  std::atomic<std::size_t> bad_row{kNoRow};
  parallel_for_ranges(samples.rows, grain_for(terms), [&](std::size_t begin, std::size_t end) {
    std::vector<std::uint8_t> bits(samples.columns);
    for (std::size_t s = begin; s < end; s += kBlock) {
      if (gather_block<Item>(samples, s, end, bits.data()) > 1) {
        // The rows of the range before this one hold only 0 and 1: the lowest
        // bad row over all ranges is the first.
        lower_to(bad_row, bad_row_of_block<Item>(samples, s, bits.data()));
        return;
      }
      energies_block(form, bits.data(), offset, out + s, std::min(kBlock, end - s));
    }
  });
  if (const std::size_t s = bad_row.load(); s != kNoRow) fail_bad_sample_value<Item>(samples, s);
}

template <class Signed, class Unsigned>
void energies_by_sign(const Quad& form, const SampleMatrix& samples, double offset, double* out) {
  if (samples.kind == SampleKind::kSigned)
    energies_all<Signed>(form, samples, offset, out);
  else
    energies_all<Unsigned>(form, samples, offset, out);
}

}  // namespace

Need quad_energies_need(std::uint64_t samples, std::uint64_t columns) {
  return {vector_bytes<double>(samples) + vector_bytes<std::uint8_t>(columns), Tightness::bound};
}

std::vector<double> quad_energies(const Quad& form, const SampleMatrix& samples, double offset) {
  check_qubo_form(form);
  if (const auto b = first_index_past(form, samples.columns))
    throw InvalidInput("samples have " + std::to_string(samples.columns) +
                       " columns, none for binary index " + std::to_string(*b) + " of qubo");
  require_memory("quad_energies", quad_energies_need(samples.rows, samples.columns));
  std::vector<double> energies(samples.rows);
  double* out = energies.data();
  switch (samples.itemsize) {
    case 1:
      if (samples.kind == SampleKind::kBool)
        energies_all<std::uint8_t>(form, samples, offset, out);
      else
        energies_by_sign<std::int8_t, std::uint8_t>(form, samples, offset, out);
      break;
    case 2: energies_by_sign<std::int16_t, std::uint16_t>(form, samples, offset, out); break;
    case 4: energies_by_sign<std::int32_t, std::uint32_t>(form, samples, offset, out); break;
    case 8: energies_by_sign<std::int64_t, std::uint64_t>(form, samples, offset, out); break;
    default: fail_result("a sample item of " + std::to_string(samples.itemsize) + " bytes");
  }
  return energies;
}

Need rows_values_need(std::uint64_t samples, std::uint64_t rows) {
  return {Bytes::of(samples, rows) * sizeof(double), Tightness::exact};
}

std::vector<double> rows_values(const RowStructure& rows, std::span<const float> coefs,
                                const ValueMatrix& values) {
  check_row_structure(rows, coefs.size(), {});
  const auto& indices = rows.indices;
  for (std::size_t k = 0; k < indices.size(); ++k)
    if (indices[k] >= values.columns)
      throw InvalidInput("indices[" + std::to_string(k) + "] = " + std::to_string(indices[k]) +
                         " is past the " + std::to_string(values.columns) +
                         " columns of values");
  const std::size_t n = rows.rows();
  require_memory("rows_values", rows_values_need(values.rows, n));
  std::vector<double> result(values.rows * n);
  const std::uint64_t* index = indices.data();
  const float* coef = coefs.data();
  const std::uint64_t* indptr = rows.indptr.data();
  double* out = result.data();
  parallel_for_ranges(values.rows, grain_for(indices.size() + n),
                      [&](std::size_t begin, std::size_t end) {
                        for (std::size_t s = begin; s < end; ++s) {
                          const double* x = values.first + s * values.columns;
                          double* y = out + s * n;
                          for (std::size_t r = 0; r < n; ++r) {
                            double sum = 0.0;
                            for (std::uint64_t k = indptr[r]; k < indptr[r + 1]; ++k)
                              sum += static_cast<double>(coef[k]) * x[index[k]];
                            y[r] = sum;
                          }
                        }
                      });
  return result;
}

}  // namespace vf
