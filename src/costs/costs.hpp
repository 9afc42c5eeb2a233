#pragma once
// What each operation holds at its peak, all in one place: one function per
// operation (two where a second stage is checked only when it runs: a sort
// of entries out of order), called before the allocations it covers and
// passed to require_memory. A need says how tight it is:
//  - exact: every native buffer the call holds at its peak, each counted as
//    the allocator hands it out (its size, plus its block's overhead);
//  - bound: the peak depends on what the walk meets (equal indices that
//    merge, rows out of order), so the largest case is counted.
// Only native vectors are counted here. What the binding layer builds from a
// result (lists, ints, floats, a dict) it adds itself, from
// binding/object_costs.hpp: to the same single check where it makes that
// check, or, where the operation checks inside (the exports, todense,
// layout_bin), in a check of its own just before the call, from the same
// sizes, so that nothing is allocated before either can refuse.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/lin.hpp"
#include "core/memory_budget.hpp"
#include "core/quad.hpp"
#include "products/half_plan.hpp"

namespace vf {
namespace costs {

enum class Tightness { exact, bound };

struct Need {
  Bytes bytes;
  Tightness tightness;
};

// --- Forms -----------------------------------------------------------------

/// The items of all rows of a table.
template <class T>
std::uint64_t entry_count(const std::vector<std::vector<T>>& rows) {
  std::uint64_t entries = 0;
  for (const auto& row : rows) entries += row.size();
  return entries;
}

/// The buffers of a table of `rows` rows holding `entries` items of T in
/// all, and its list of rows.
template <class T>
constexpr Bytes rows_bytes(std::uint64_t rows, std::uint64_t entries) {
  return Bytes::of(rows, sizeof(std::vector<T>) + kBlockOverhead) + vector_bytes<T>(entries);
}

/// A flat table (core/ragged.hpp) of `rows` rows holding `entries` items of
/// T in all: where each row starts, and the items.
template <class T>
constexpr Bytes ragged_bytes(std::uint64_t rows, std::uint64_t entries) {
  return vector_bytes<std::size_t>(rows + 1) + vector_bytes<T>(entries);
}

/// A Quad of `rows` rows holding `entries` (column, coefficient) pairs in
/// all: its row index list and its two flat tables.
constexpr Bytes quad_bytes(std::uint64_t rows, std::uint64_t entries) {
  return vector_bytes<std::uint64_t>(rows) + ragged_bytes<std::uint64_t>(rows, entries) +
         ragged_bytes<float>(rows, entries);
}

/// The buffers of lin's two lists, and of quad's lists and rows, as they
/// stand (surplus coefficients included).
Bytes form_bytes(const Lin& lin);
Bytes form_bytes(const Quad& quad);

// --- Products --------------------------------------------------------------

/// pow_lin and pow_cond_bin of n terms: the result, n rows and n(n+1)/2
/// entries. Exact.
constexpr Need square(std::uint64_t n) {
  return {quad_bytes(n, triangle(n).value()), Tightness::exact};
}

/// What one row of pow_lin_parallel's two row tables takes besides its
/// items, which lie in the result: its lock, in a cache line of its own.
inline constexpr std::uint64_t kCacheLine = 64;
inline constexpr std::uint64_t kLockedRowBytes =
    (sizeof(std::mutex) + kCacheLine - 1) / kCacheLine * kCacheLine;

/// pow_lin_parallel of n terms with `coefs` coefficients: the result, whose
/// tables the workers fill in place, the workers' shared copy of the
/// coefficients and the rows' locks. Exact.
constexpr Need square_parallel(std::uint64_t n, std::uint64_t coefs) {
  return {square(n).bytes + vector_bytes<float>(coefs) + Bytes::of(n, 2 * kLockedRowBytes),
          Tightness::exact};
}

/// prod_lin from the plans of its two halves: both halves, and, when both
/// have rows, the sum being built from them, with room for every row and
/// entry of both (the halves are freed only once the sum is done). Exact.
Need prod_lin(const Lin& lin, const Lin& lin_, const HalfPlan& first, const HalfPlan& second);

// --- Arithmetic ------------------------------------------------------------

/// times_lin, times_quad: a copy of the form. Exact.
Need times_lin(const Lin& lin);
Need times_quad(const Quad& quad);

/// add_lin, add_quad: every entry (and row) of both, whichever merge.
/// A bound: equal indices merge into one entry.
Need add_lin(const Lin& lin, const Lin& lin_);
Need add_quad(const Quad& quad, const Quad& quad_);

/// What a sum of many forms can hold: the rows and entries of its operands
/// that change the sum, each distinct operand counted once (a form given k
/// times adds no more to the sum's size than given once).
/// A two-list merge first lays out room for both lists before dropping
/// what merged, so the longest list (a Lin, or a row of a Quad) of those
/// operands is room the sum may need for a moment beyond its entries.
struct SumBound {
  std::uint64_t rows = 0;
  std::uint64_t entries = 0;
  std::uint64_t widest = 0;
};
SumBound sum_bound(std::span<const Lin* const> lins, std::span<const float> weights);
SumBound sum_bound(std::span<const Quad* const> quads, std::span<const float> weights);

/// add_lin_list, add_quad_list of `operands` forms: the result with room
/// for `bound`, and the merges' cursors. A bound, as for add_lin.
Need add_lin_list(std::uint64_t operands, const SumBound& bound);
Need add_quad_list(std::uint64_t operands, const SumBound& bound);

/// times_coef_list and times_coef_list_list as functions of their own: the
/// scaled copy. Exact.
constexpr Need times_coef_list(std::uint64_t coefs) {
  return {vector_bytes<float>(coefs), Tightness::exact};
}
Need times_coef_list_list(const std::vector<std::vector<float>>& coef_list_list);

// --- Binary expansion ------------------------------------------------------

/// What the walk of obj_bin keeps for each variable number.
inline constexpr std::uint64_t kVariableStateBytes = 4 * sizeof(std::size_t);

/// obj_bin, from one pass over the rows of `quad` and the entries of `lin`
/// that reads sizes only. A bound: each variable's run is counted wherever
/// it may come from, and unsorted columns as if their rows regrew. Nothing
/// when the inputs are out of form in a way the walk fails on: the walk then
/// fails as it would without the check.
std::optional<Need> obj_bin(const Quad& quad, const Lin& lin,
                            const std::vector<std::uint64_t>& index_binindptr,
                            const std::vector<std::vector<float>>& variable_A,
                            const std::vector<std::vector<float>>& variable_range);

// --- Exports ---------------------------------------------------------------
// What the binding layer builds from an export (a dict, lists, arrays) it
// checks itself, before calling the export, from the same shape.

/// The sizes an export of a form over binary indices depends on.
struct ExportShape {
  std::uint64_t rows = 0;     // rows of the form
  std::uint64_t entries = 0;  // paired (column, coefficient) entries of those rows
  std::uint64_t names = 0;    // binary indices named by binindex_index
};

/// The shape of an export of `quad` over `names` binary indices: a row
/// pairs its columns with its coefficients up to the shorter list, and a
/// row whose lists are missing counts as empty (the export then fails).
ExportShape export_shape(const Quad& quad, std::uint64_t names);

/// quad_todict, quad_tocoo and quad_tovectors, before anything is
/// allocated: the names' ranks, where each row's entries go, and the keys
/// and coefficients (12 bytes an entry). A bound: equal keys summed, names
/// that no entry uses and rows in order take less.
Need export_entries(const ExportShape& shape);

/// What an export sorts a run of `count` entries out of order with, checked
/// only when such a run exists, once the keys are held: a packed sort key
/// of (column rank, position) and a copy of the coefficients. Exact.
Need export_sort(std::uint64_t count);

/// todense of n rows: the n*n floats and one bit per cell saying whether an
/// entry reached it. Exact.
Need todense(std::uint64_t n);

/// quad_fromcoo's sorted copy of `entries` coordinates, checked only when
/// the lists are out of order. Exact: up to 2^32 entries the sort moves
/// the coordinates themselves with their positions (24 bytes each); past
/// it, positions alone.
constexpr Need fromcoo_sort(std::uint64_t entries) {
  const std::uint64_t each =
      entries <= std::numeric_limits<std::uint32_t>::max() ? 24 : sizeof(std::size_t);
  return {Bytes::of(entries, each), Tightness::exact};
}

/// quad_fromcoo's form of `rows` rows holding `entries` entries, counted
/// from the sorted coordinates before it is allocated. Exact.
constexpr Need fromcoo_form(std::uint64_t rows, std::uint64_t entries) {
  return {quad_bytes(rows, entries), Tightness::exact};
}

/// layout_bin of `variables` bounds whose ranges take `digits` binary digits
/// in all: the ranges, the index list, and the two tables of rows. Exact.
Need layout_bin(std::uint64_t variables, std::uint64_t digits);

/// decode_bin of `samples` rows over `labels` columns, for `variables`
/// variables of `digits` digits in all: the decoded matrix (doubles), the
/// label lookup and the plan of each variable's digits. A bound: labels
/// that name no digit take less.
Need decode_bin(std::uint64_t samples, std::uint64_t labels, std::uint64_t variables,
                std::uint64_t digits);

}  // namespace costs

/// require_memory with an operation's stated need.
inline void require_memory(const char* operation, const costs::Need& need) {
  require_memory(operation, need.bytes);
}

}  // namespace vf
