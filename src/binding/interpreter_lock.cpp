#include "binding/interpreter_lock.hpp"

#include <atomic>
#include <cstdio>

namespace vf::py {
namespace {

std::atomic<unsigned long> outside_entry_points{0};

}  // namespace

void report_unreleased(const char* owner) noexcept {
  if (inside_entry_point()) return;  // a thread being ended: leaking is the safe way out
  if (outside_entry_points.fetch_add(1) == 0)
    // No Python call here: the lock may not be held.
    std::fprintf(stderr,
                 "veltranefunc: %s destroyed outside an entry point, without knowing "
                 "whether the interpreter lock is held: left as it is (a leak). This is a "
                 "fault of the module; later ones are not reported.\n",
                 owner);
}

unsigned long unreleased_outside_entry_points() noexcept { return outside_entry_points.load(); }

}  // namespace vf::py
