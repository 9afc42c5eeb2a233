# macOS 11.0 on VELTRANEFUNC_MACOS_ARCH (aarch64 or x86_64), compiled on
# Linux by the clang and the macOS SDK headers of the ziglang package (run by
# ZIGLANG_PYTHON, a Python that has it). Nothing built here can run here: it
# proves that every source compiles for macOS with the warnings of the build.
# Linking works too, but needs libc++ for the target, which zig builds (many
# minutes) into its cache the first time CMake identifies the compiler; the
# other checks only compile.
set(CMAKE_SYSTEM_NAME Darwin)
if(NOT VELTRANEFUNC_MACOS_ARCH)
  set(VELTRANEFUNC_MACOS_ARCH "$ENV{VELTRANEFUNC_MACOS_ARCH}")
endif()
if(NOT ZIGLANG_PYTHON)
  set(ZIGLANG_PYTHON "$ENV{ZIGLANG_PYTHON}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELTRANEFUNC_MACOS_ARCH ZIGLANG_PYTHON)
if(VELTRANEFUNC_MACOS_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
elseif(VELTRANEFUNC_MACOS_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
else()
  message(FATAL_ERROR "VELTRANEFUNC_MACOS_ARCH must be aarch64 or x86_64")
endif()

# The compiler and the archiver, as programs CMake can call.
set(_zig "${CMAKE_BINARY_DIR}/zig")
file(MAKE_DIRECTORY "${_zig}")
file(WRITE "${_zig}/c++"
     "#!/bin/sh\nexec \"${ZIGLANG_PYTHON}\" -m ziglang c++ -target ${VELTRANEFUNC_MACOS_ARCH}-macos.11.0 \"$@\"\n")
file(WRITE "${_zig}/ar" "#!/bin/sh\nexec \"${ZIGLANG_PYTHON}\" -m ziglang ar \"$@\"\n")
file(WRITE "${_zig}/ranlib" "#!/bin/sh\nexec \"${ZIGLANG_PYTHON}\" -m ziglang ranlib \"$@\"\n")
file(CHMOD "${_zig}/c++" "${_zig}/ar" "${_zig}/ranlib"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CXX_COMPILER "${_zig}/c++")
set(CMAKE_AR "${_zig}/ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "${_zig}/ranlib" CACHE FILEPATH "")

# zig turns libc++'s availability markup off; this turns it back on, so a
# library call newer than macOS 11.0 is an error, as with Apple's SDK. zig's
# own definition of the macro is then redefined.
set(CMAKE_CXX_FLAGS_INIT "-Wno-macro-redefined -D_LIBCPP_HAS_VENDOR_AVAILABILITY_ANNOTATIONS=1")
# zig's linker crashes on -bundle, the usual form of a Python module; a
# shared library loads the same.
set(CMAKE_SHARED_MODULE_CREATE_CXX_FLAGS "-shared")

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
