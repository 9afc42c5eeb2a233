#pragma once
// What an operation holds at its peak, in the words every operation's need
// is written in. Each operation states its need beside itself, as a function
// named after it (square_need next to the square, and so on), called before
// the allocations it covers and passed to require_memory once. A need says
// how tight it is:
//  - exact: every native buffer the call holds at its peak, each counted as
//    the allocator hands it out (its size, plus its block's overhead);
//  - bound: the peak depends on what the walk meets (equal indices that
//    merge, rows out of order), so the largest case is counted.
// Only native vectors are counted in a need. What the binding layer builds
// from a result (lists, ints, floats, a dict) it counts from
// binding/object_costs.hpp and hands to the same single check: as `objects`
// where the operation makes the check itself.

#include <cstdint>
#include <vector>

#include "core/lin.hpp"
#include "core/memory_budget.hpp"
#include "core/quad.hpp"

namespace vf {

enum class Tightness { exact, bound };

struct Need {
  Bytes bytes;
  Tightness tightness;
};

/// The items of all rows of a table of vectors (an argument read as one).
template <class T>
std::uint64_t entry_count(const std::vector<std::vector<T>>& rows) {
  std::uint64_t entries = 0;
  for (const auto& row : rows) entries += row.size();
  return entries;
}

/// The buffers of a table of vectors of `rows` rows holding `entries` items
/// of T in all, and its list of rows.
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

/// The buffers of lin's two lists, and of quad's index list and tables, as
/// they stand (surplus coefficients included).
Bytes form_bytes(const Lin& lin);
Bytes form_bytes(const Quad& quad);

/// The one budget check of a call: the operation's need, and `objects`, what
/// its caller builds from the result (nothing for native callers).
inline void require_memory(const char* operation, const Need& need, Bytes objects = Bytes{}) {
  require_memory(operation, need.bytes + objects);
}

}  // namespace vf
