#pragma once
// Work on gathered entries of an export: keys (row rank << 32 | column
// rank) and coefficients beside them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qubo/todict.hpp"

namespace vf {

/// Sorts a run of `count` entries that share their row name by column rank,
/// stably, and adds the coefficients of equal keys in that (row-major)
/// order: the first as it stands, then one single-precision sum per later
/// entry. Writes the distinct keys from the run's start and returns how
/// many there are. Holds export_sort_need(count) meanwhile.
std::size_t sum_run(std::uint64_t* keys, float* values, std::size_t count);

/// Moves the diagonal entries (u, u) of distinct keys out into
/// diagonal[rank of u] (0.0 for a name without one), the others down over
/// them, in order.
void take_out_diagonal(NamedEntries& entries, std::vector<float>& diagonal);

}  // namespace vf
