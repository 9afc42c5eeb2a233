#pragma once
// pthread_exit and thread cancellation end a thread by unwinding its stack
// with a forced unwind (glibc with libstdc++: abi::__forced_unwind); the
// interpreter does this to a daemon thread that asks for its lock during
// finalisation. A catch (...) that does not rethrow it aborts the process
// ("exception not rethrown"), and a noexcept frame on its way terminates it.
// So every catch (...) lets it go on first:
//
//   } catch (const vf::ForcedUnwind&) {
//     throw;
//   } catch (...) {
//
// Elsewhere (libc++, macOS, Windows) ending a thread unwinds nothing, and
// ForcedUnwind is a type that is never thrown, so that handler is inert.
//
// The unwinder hands that first handler no exception object (a forced
// unwind has none), so the reference it binds is null by the ABI's design,
// and UndefinedBehaviorSanitizer's null check on the binding reports every
// thread ended inside such a handler's try block. The handler never reads
// the reference: a function holding one whose try block can run Python
// code (the guards) turns that one check off with VF_FORCED_UNWIND_PASSES.
// In the sanitizer build (VELTRANEFUNC_SANITIZE) such a function is never
// inlined, as GCC drops the attribute of a function it inlines into a
// checked caller; in other builds the macro is empty, since that call would
// cost the array's item access several percent.

#if defined(__GLIBCXX__) && defined(__linux__)
#include <cxxabi.h>
#define VF_HAS_FORCED_UNWIND 1
#endif

namespace vf {

#ifdef VF_HAS_FORCED_UNWIND
using ForcedUnwind = abi::__forced_unwind;
#else
/// Never thrown: this platform ends threads without unwinding them.
struct ForcedUnwind {};
#endif

}  // namespace vf

#ifdef VELTRANEFUNC_SANITIZE
#define VF_FORCED_UNWIND_PASSES __attribute__((no_sanitize("null"), noinline))
#else
#define VF_FORCED_UNWIND_PASSES
#endif
