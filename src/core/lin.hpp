#pragma once
#include <cstdint>
#include <vector>

namespace vf {

/// A sparse linear expression: the sum of coef_list[k] * x[index_list[k]].
///
/// Expected by the operations: index_list strictly ascending, coef_list as
/// long as index_list. Enforced: nothing; each operation states what it does
/// with contents out of form (most fail with the index-out-of-range failure
/// where a coefficient is missing).
struct Lin {
  std::vector<std::uint64_t> index_list;
  std::vector<float> coef_list;
};

}  // namespace vf
