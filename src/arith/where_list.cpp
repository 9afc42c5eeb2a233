#include "arith/where_list.hpp"

#include "core/failure.hpp"

namespace vf {

FoundPosition where_list(const std::vector<std::uint64_t>& index_list, std::uint64_t index) {
  const std::size_t n = index_list.size();
  if (n < 2) {
    // One element: the range is closed already. Empty: this probe fails.
    const std::uint64_t only = at(index_list, 0);
    if (only == index) return {true, 0};
    return {false, only < index ? std::size_t{1} : std::size_t{0}};
  }
  std::size_t lo = 0, hi = n - 1;
  while (hi != lo + 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint64_t probe = at(index_list, mid);
    if (probe == index) return {true, mid};
    if (probe < index) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (at(index_list, lo) == index) return {true, lo};
  const std::uint64_t last = at(index_list, hi);
  if (last == index) return {true, hi};
  return {false, last < index ? hi + 1 : hi};
}

}  // namespace vf
