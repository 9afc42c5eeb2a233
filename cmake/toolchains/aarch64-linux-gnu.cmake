# aarch64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu). The
# native tests run under user-mode emulation: ctest starts each one through
# qemu-aarch64-static, whose -L points at the cross toolchain's own
# libraries (set VELTRANEFUNC_QEMU_ROOT to use another arm64 root).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT DEFINED VELTRANEFUNC_QEMU_ROOT)
  set(VELTRANEFUNC_QEMU_ROOT /usr/aarch64-linux-gnu)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${VELTRANEFUNC_QEMU_ROOT}")

# Libraries and headers from the cross toolchain, programs (Python, say)
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
