#pragma once
#include <vector>

#include "core/memory_budget.hpp"
#include "core/quad.hpp"

namespace vf {

/// The form as a dense n-by-n matrix in row-major order, n the number of
/// rows. Variable numbers are the positions: entry (index_list[i],
/// index_list_list[i][j]) is written, not added, so a later entry for the
/// same cell wins. Empty rows are skipped without looking at their variable.
/// Fails with the index-out-of-range failure at the first missing list or
/// coefficient, or at the first variable number that is not below n.
///
/// Sized first: the n*n floats, and `costs` of what the caller builds from
/// them (per entry, per row); fails with MemoryShortfall before anything is
/// allocated when that does not fit.
std::vector<float> todense(const Quad& quad, const ObjectCosts& costs = {});

}  // namespace vf
