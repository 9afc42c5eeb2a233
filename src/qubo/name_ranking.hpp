#pragma once
// The names of binary indices ranked: keys of an export compare as two
// small integers instead of four 64-bit ones.

#include <cstdint>
#include <limits>
#include <vector>

#include "qubo/name_table.hpp"

namespace vf {

/// The rank of a binary index whose entry holds fewer than two numbers.
inline constexpr std::uint32_t kUnnamed = std::numeric_limits<std::uint32_t>::max();

/// The distinct names of a table in ascending order, and the rank of each
/// binary index's name among them (kUnnamed for an index the table does not
/// name).
struct NameRanking {
  std::vector<BinaryName> names;
  std::vector<std::uint32_t> rank_of;
};

/// Ranks the names of `table`; std::length_error when there are too many
/// binary indices for 32-bit ranks.
NameRanking rank_names(const NameTable& table);

}  // namespace vf
