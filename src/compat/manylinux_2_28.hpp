#pragma once
// Read ahead of every source file (-include) when VELTRANEFUNC_MANYLINUX_2_28
// is on: the release wheels must load on Linux systems older than the build
// machine (glibc 2.28 and the C++ runtime of GCC 8). This header keeps the
// compiled code from asking glibc for anything newer; manylinux_2_28.cpp
// defines what the C++ headers would otherwise take from a newer libstdc++.
//
// A source build leaves this off: it runs where it was built, on that
// system's own symbols.

#include <version>  // __GLIBCXX__
#include <features.h>  // __GLIBC__

#if !(defined(__x86_64__) || defined(__aarch64__)) || !defined(__GLIBC__) || !defined(__GLIBCXX__)
#error "VELTRANEFUNC_MANYLINUX_2_28 binds x86-64 and aarch64 glibc and libstdc++ symbol versions"
#endif

// glibc 2.34 moved the threads library into libc and gave these a new
// version there; the older versions are the same functions, and on systems
// before 2.34 they are found in libpthread.so.0, which the modules then name
// as a dependency (see CMakeLists.txt). pthread_once comes in through
// std::call_once, the names through thread naming, thread creation and its
// stack size through the pool. On aarch64 every one of them dates from its
// port's first glibc, 2.17.
#if defined(__x86_64__)
__asm__(".symver pthread_once,pthread_once@GLIBC_2.2.5");
__asm__(".symver pthread_getname_np,pthread_getname_np@GLIBC_2.12");
__asm__(".symver pthread_setname_np,pthread_setname_np@GLIBC_2.12");
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_attr_setstacksize,pthread_attr_setstacksize@GLIBC_2.2.5");
#else
__asm__(".symver pthread_once,pthread_once@GLIBC_2.17");
__asm__(".symver pthread_getname_np,pthread_getname_np@GLIBC_2.17");
__asm__(".symver pthread_setname_np,pthread_setname_np@GLIBC_2.17");
__asm__(".symver pthread_create,pthread_create@GLIBC_2.17");
__asm__(".symver pthread_attr_setstacksize,pthread_attr_setstacksize@GLIBC_2.17");
#endif

// GCC 12's runtime gave condition_variable::wait a second version that lets
// thread cancellation unwind through it; the first (GCC 4.4's) is the same
// wait, and nothing here cancels threads.
__asm__(".symver _ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE,"
        "_ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE@GLIBCXX_3.4.11");

// libstdc++'s reference counts (shared_ptr, locales, strings of the old ABI)
// skip the atomic instruction when glibc's flag (2.32 on) says the process
// has one thread. The headers read the flag inline wherever <sys/single_
// threaded.h> exists; renamed here, they read a flag of the modules' own
// that always says "threads may run", so every count is atomic, as it was
// before glibc had the flag. Defined in manylinux_2_28.cpp.
#define __libc_single_threaded veltranefunc_libc_single_threaded
