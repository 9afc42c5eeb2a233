#include "core/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vf {

std::string show_number(long double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 0x1p63L)
    return std::to_string(static_cast<long long>(value));
  // The fewest significant digits that read back as the same double (not
  // std::to_chars, whose double overload is newer than the oldest C++
  // runtime the release wheels load on).
  const double shown = static_cast<double>(value);
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, shown);
    if (std::strtod(text, nullptr) == shown) break;
  }
  // A whole number reads in full where that is no longer.
  char whole[400];
  if (std::isfinite(shown) && shown == std::trunc(shown) &&
      std::snprintf(whole, sizeof whole, "%.0f", shown) <= static_cast<int>(std::strlen(text)))
    return whole;
  return text;
}

}  // namespace vf
