# 64-bit Windows with MinGW-w64 on the universal C runtime (UCRT), the one
# CPython itself uses since 3.5, as a hosted MSYS2 UCRT64 build is: the
# Python modules cross-built here must share their C runtime with the
# interpreter. Debian's MinGW-w64 links msvcrt by default; a specs file
# with ucrt in its place, and _UCRT for the headers, switch it over.
include("${CMAKE_CURRENT_LIST_DIR}/x86_64-w64-mingw32.cmake")

# The specs file sits in each build tree and is named relative to it (the
# compiler runs there), so that the same source compiles with the same
# command line in every tree, which a compiler cache can reuse.
if(NOT EXISTS "${CMAKE_BINARY_DIR}/mingw-ucrt.specs")
  execute_process(COMMAND x86_64-w64-mingw32-g++-posix -dumpspecs OUTPUT_VARIABLE _specs
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "-lmsvcrt" "-lucrt" _specs "${_specs}")
  file(WRITE "${CMAKE_BINARY_DIR}/mingw-ucrt.specs" "${_specs}")
  # ccache hashes a specs file's time too: the compiler's, in every tree.
  execute_process(COMMAND sh -c "touch -r \"$(command -v x86_64-w64-mingw32-g++-posix)\" mingw-ucrt.specs"
                  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endif()
# A host FindPython names the host's libdl for Python::Module; Windows has
# none, and an empty archive stands in.
if(NOT EXISTS "${CMAKE_BINARY_DIR}/no-dl/libdl.a")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/no-dl")
  execute_process(COMMAND x86_64-w64-mingw32-ar rc "${CMAKE_BINARY_DIR}/no-dl/libdl.a"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CMAKE_CXX_FLAGS_INIT "-specs=mingw-ucrt.specs -D_UCRT")
# msvcrt's _setjmp is not in ucrt: the compiler's intrinsic stands in.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT
      "-static -specs=mingw-ucrt.specs -L${CMAKE_BINARY_DIR}/no-dl -Wl,--defsym,_setjmp=__intrinsic_setjmp")
endforeach()
