#pragma once
// Bisection search of one index in an ascending index list.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vf {

struct FoundPosition {
  bool found;
  std::size_t position;
};

/// Found: a position holding `index` (with repeats, the first one a probe
/// meets). Not found: the position where `index` would go between two
/// elements, the length when it is above the last element, and 1 when it is
/// below the first of two or more (0 for a single element). The two ends are
/// compared only once the range has closed on two neighbours. An unsorted
/// list is searched all the same. An empty list fails with the
/// index-out-of-range failure of the probe at position 0.
FoundPosition where_list(const std::vector<std::uint64_t>& index_list, std::uint64_t index);

}  // namespace vf
