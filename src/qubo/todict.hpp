#pragma once
// The entries of a form over binary indices keyed by (name, name) pairs,
// gathered once for the dict export and the array exports.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/need.hpp"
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
Need export_entries_need(const ExportShape& shape);

/// What an export sorts a run of `count` entries out of order with, checked
/// only when such a run exists, once the keys are held: a packed sort key
/// of (column rank, position) and a copy of the coefficients. Exact.
Need export_sort_need(std::uint64_t count);

/// The export's one check before anything is allocated: the name it fails
/// under, and what its caller builds from the result, counted from the
/// shape (nothing for native callers).
/// With `form_name` (the argument the form came as), a form with fewer
/// column or coefficient lists than rows fails as the OutOfForm of
/// check_quad_tables naming it, not with the index-out-of-range failure.
struct ExportCheck {
  ExportCheck(const char* operation, Bytes (*objects)(const ExportShape&) = nullptr,
              const char* form_name = nullptr)
      : operation(operation), objects(objects), form_name(form_name) {}
  const char* operation;
  Bytes (*objects)(const ExportShape&);
  const char* form_name;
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
/// Sized by export_entries_need (with check.objects) before anything is
/// allocated, and by export_sort_need before a run is sorted; fails with
/// MemoryShortfall, naming check.operation, when that does not fit. With
/// `used_names`, also sets it to one flag per rank of `names`: 1 when some
/// entry uses the name. With `diagonal`, the entries
/// whose two names are one (u, u) are taken out of keys and values, and
/// (*diagonal)[rank of u] is set to their coefficient (0.0 for a name
/// without one).
NamedEntries gather_named_entries(const Quad& qubo, const NameTable& names,
                                  ExportCheck check = "quad_todict",
                                  std::vector<std::uint8_t>* used_names = nullptr,
                                  std::vector<float>* diagonal = nullptr);

}  // namespace vf
