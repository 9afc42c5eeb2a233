// The memory budget's test hooks, kept out of the modules.
#include "core/memory_budget.hpp"

namespace vf {

void set_available_memory_for_testing(std::optional<std::uint64_t> bytes) {
  detail::injected_available = bytes;
}

void set_memory_sources_for_testing(const MemorySources& sources) {
  detail::sources_read = sources;
}

}  // namespace vf
