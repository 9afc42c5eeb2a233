// The memory budget: saturating byte counts, the shortfall and its message,
// and the figures read from the system.

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

#include <cstdint>
#include <string>

#include "checks.hpp"
#include "core/memory_budget.hpp"

using checks::check;

namespace {

std::string shortfall_text(const char* operation, vf::Bytes needed) {
  try {
    vf::require_memory(operation, needed);
  } catch (const std::bad_alloc& error) {  // taken as any allocation failure
    return error.what();
  }
  return "";
}

}  // namespace

int main() {
  constexpr std::uint64_t kMax = vf::Bytes::kSaturated;
  static_assert(vf::Bytes::of(3, 4).value() == 12);
  static_assert(vf::Bytes::of(kMax / 2 + 1, 2).saturated());
  static_assert((vf::Bytes(kMax - 1) + vf::Bytes(1)).saturated());
  static_assert((vf::Bytes::of(1ull << 40, 1ull << 30) + vf::Bytes(1)).saturated());
  static_assert(vf::vector_bytes<float>(10).value() == 40);

  vf::set_available_memory_for_testing(1000);
  vf::require_memory("op", vf::Bytes(1000));  // exactly what there is: fits
  check(shortfall_text("pow_lin", vf::Bytes(1001)) ==
            "pow_lin: the result needs 1001 bytes (0.0 MiB), but 1000 bytes (0.0 MiB) are "
            "available",
        "shortfall message: " + shortfall_text("pow_lin", vf::Bytes(1001)));
  check(shortfall_text("todense", vf::Bytes::of(kMax, 2)) ==
            "todense: the result needs more than 18446744073709551615 bytes, but 1000 bytes "
            "(0.0 MiB) are available",
        "saturated message: " + shortfall_text("todense", vf::Bytes::of(kMax, 2)));
  vf::set_available_memory_for_testing(std::uint64_t{3} << 30);
  check(shortfall_text("obj_bin", vf::Bytes(std::uint64_t{5} << 30)) ==
            "obj_bin: the result needs 5368709120 bytes (5.0 GiB), but 3221225472 bytes (3.0 "
            "GiB) are available",
        "GiB message");

  // Measured again: small needs are not measured at all, and an address-space
  // limit bounds what is reported.
  vf::set_available_memory_for_testing(std::nullopt);
  vf::require_memory("op", vf::Bytes(vf::kUnmeasuredBytes - 1));
  const std::uint64_t free_now = vf::available_memory();
  check(free_now > 0, "some memory is available");
  check(shortfall_text("op", vf::Bytes(kMax)) != "", "2^64 bytes never fit");
#if defined(RLIMIT_AS)  // POSIX systems
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  if (limit.rlim_cur == RLIM_INFINITY) {  // not under the sanitizers' own limits
    rlimit tight = limit;
    tight.rlim_cur = rlim_t{64} << 40;  // far above what the test maps
    setrlimit(RLIMIT_AS, &tight);
    check(vf::available_memory() <= tight.rlim_cur, "the address-space limit bounds the figure");
    setrlimit(RLIMIT_AS, &limit);
  }
#endif
  return checks::verdict();
}
