#pragma once
// The entries of a form over binary indices keyed by (name, name) pairs,
// gathered once for the dict export and the array exports.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/uninitialized.hpp"
#include "core/quad.hpp"
#include "qubo/name_table.hpp"

namespace vf {

/// The distinct entries of a form keyed by pairs of names, in ascending key
/// order. Names are held once each, by rank: `names` is strictly ascending,
/// and a key is (row rank << 32) | column rank, so comparing keys as
/// integers compares the pairs of names lexicographically.
struct NamedEntries {
  std::vector<BinaryName> names;
  UninitializedVector<std::uint64_t> keys;  // strictly ascending
  std::vector<float> values;        // beside keys

  static std::uint32_t row_rank(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
  static std::uint32_t column_rank(std::uint64_t key) { return static_cast<std::uint32_t>(key); }
};

/// The entries of `qubo` keyed by (name of row binary index, name of column
/// binary index), the names looked up in `names`. Row i pairs its columns with its coefficients position by
/// position up to the shorter of the two lists. Entries with equal keys are
/// added in row-major order, the first taken as it stands and each later one
/// added with single-precision rounding (so a lone -0.0 stays -0.0); nothing
/// is filtered: zeros are kept.
///
/// Keys and coefficients are gathered per row on the global pool, rows laid
/// out by their names' ranks; only a run of entries of one row name that is
/// not already strictly ascending is sorted. Fails with the index-out-of-
/// range failure, whichever row it happens in, for fewer column or
/// coefficient lists than rows, and with names.fail_unnamed(b) for a binary
/// index b of a row that has columns, or of a column, that `names` does not
/// name. Empty rows are not looked up. The failure
/// reported is the first one met by visiting all rows for their keys and
/// then all rows for their coefficients, so it does not depend on how the
/// pool split the work.
///
/// Sized by costs::export_entries before anything is allocated, and by
/// costs::export_sort before a run is sorted; fails with MemoryShortfall,
/// naming `operation`, when that does not fit. With `used_names`, also sets it to one flag per rank of
/// `names`: 1 when some entry uses the name. With `diagonal`, the entries
/// whose two names are one (u, u) are taken out of keys and values, and
/// (*diagonal)[rank of u] is set to their coefficient (0.0 for a name
/// without one).
NamedEntries gather_named_entries(const Quad& qubo, const NameTable& names,
                                  const char* operation = "quad_todict",
                                  std::vector<std::uint8_t>* used_names = nullptr,
                                  std::vector<float>* diagonal = nullptr);

}  // namespace vf
