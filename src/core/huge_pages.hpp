#pragma once
// Large buffers filled in one pass are backed by huge pages where the
// system offers them on request (transparent huge pages in "madvise"
// mode): a 16 MiB vector then costs 8 page faults instead of 4096, which
// is most of the time of filling it.

#include <cstddef>
#include <vector>

#include "platform/memory.hpp"

namespace vf {

/// Resizes an empty vector to n value-initialised elements, advising huge
/// pages for its buffer before the first write to it.
template <class T>
void resize_on_huge_pages(std::vector<T>& out, std::size_t n) {
  out.reserve(n);
  platform::advise_huge_pages(out.data(), n * sizeof(T));
  out.resize(n);
}

}  // namespace vf
