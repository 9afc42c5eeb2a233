#pragma once
// Export of a form over binary indices as the vectors of a binary quadratic
// model: one linear bias per variable and the off-diagonal entries.

#include <cstdint>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/quad.hpp"
#include "qubo/todict.hpp"

namespace vf {

/// `names` and `keys` as in NamedEntries; `linear` beside `names`.
struct NamedVectors {
  std::vector<BinaryName> names;    // the variables: the names some entry uses, ascending
  std::vector<float> linear;        // the diagonal entry of each variable, 0.0 without one
  UninitializedVector<std::uint64_t> keys;  // the off-diagonal keys, ascending
  std::vector<float> values;        // beside keys
};

/// The entries of quad_tocoo(qubo, names), with the same summing
/// and the same failures (MemoryShortfall naming quad_tovectors), split:
/// the diagonal entry (u, u) of each name becomes linear[rank of u], every
/// other entry stays in keys and values, in order.
NamedVectors quad_tovectors(const Quad& qubo,
                            const NameTable& names);

}  // namespace vf
