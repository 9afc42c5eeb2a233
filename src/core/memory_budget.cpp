#include "core/memory_budget.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/parallel.hpp"

namespace vf {

using detail::injected_available;
using detail::sources_read;

std::optional<std::uint64_t> detail::injected_available;
MemorySources detail::sources_read;

namespace {

std::string describe(std::uint64_t bytes) {
  char text[64];
  const double gib = static_cast<double>(bytes) / (1u << 30);
  if (gib >= 1.0)
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.1f GiB)", bytes, gib);
  else
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.1f MiB)", bytes,
                  static_cast<double>(bytes) / (1u << 20));
  return text;
}

std::string shortfall_message(const char* operation, Bytes needed, std::uint64_t available) {
  const std::string need =
      needed.saturated() ? "more than " + std::to_string(Bytes::kSaturated) + " bytes"
                         : describe(needed.value());
  return std::string(operation) + ": the result needs " + need + ", but " + describe(available) +
         " are available";
}

}  // namespace

MemoryShortfall::MemoryShortfall(const char* operation, Bytes needed, std::uint64_t available)
    : message_(shortfall_message(operation, needed, available)) {}

std::uint64_t available_memory() {
  if (injected_available) return *injected_available;
  return platform::memory_headroom(sources_read);
}

void require_memory(const char* operation, Bytes needed) {
  if (needed.value() < kUnmeasuredBytes && !injected_available) return;
  // The pool's workers map their stacks and heaps as they start: their
  // start leaves this need (or, started already, those missing are started
  // here, so that the figure read next has them mapped).
  if (!needed.saturated()) start_pool(needed.value());
  const std::uint64_t available = available_memory();
  // A saturated need is more than can be counted, so more than any figure,
  // "unlimited" included.
  if (needed.saturated() || needed.value() > available)
    throw MemoryShortfall(operation, needed, available);
}

}  // namespace vf
