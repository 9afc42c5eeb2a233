#pragma once
// A byte flag that several threads may set at once, only ever from 0 to 1,
// read again after they are joined. std::atomic_ref where the standard
// library has it; else the compiler's atomic builtins on the same byte
// (LLVM 14's libc++ has no atomic_ref).

#include <cstdint>
#include <version>

#if defined(__cpp_lib_atomic_ref)
#include <atomic>
#endif

namespace vf {

/// Sets flag to 1. Read first, so that threads marking the same flag do not
/// all write its cache line.
inline void set_shared_flag(std::uint8_t& flag) noexcept {
#if defined(__cpp_lib_atomic_ref)
  std::atomic_ref<std::uint8_t> shared(flag);
  if (shared.load(std::memory_order_relaxed) == 0) shared.store(1, std::memory_order_relaxed);
#else
  if (__atomic_load_n(&flag, __ATOMIC_RELAXED) == 0) __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);
#endif
}

}  // namespace vf
