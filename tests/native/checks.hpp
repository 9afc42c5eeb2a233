#pragma once
// What the native tests share: a failure counter with a report, and bit-for-
// bit comparison of forms.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/quad.hpp"

namespace checks {

inline int failures = 0;

/// Counts a failed check and reports the first few.
inline void check(bool ok, const std::string& what) {
  if (!ok && ++failures <= 10) std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

inline bool same_bits(std::span<const float> x, std::span<const float> y) {
  return x.size() == y.size() &&
         (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0);
}

inline bool same_bits(const vf::Quad& x, const vf::Quad& y) {
  if (x.index_list != y.index_list || x.index_list_list != y.index_list_list) return false;
  if (x.coef_list_list.size() != y.coef_list_list.size()) return false;
  for (std::size_t r = 0; r < x.coef_list_list.size(); ++r)
    if (!same_bits(x.coef_list_list[r], y.coef_list_list[r])) return false;
  return true;
}

/// The test's exit status, after a one-line verdict.
inline int verdict() {
  std::printf("%s\n", failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace checks
