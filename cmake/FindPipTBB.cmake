# oneTBB comes from the tbb-devel wheel (a build requirement), which lays its
# CMake package under the prefix it was installed into. Ask the interpreter
# where that is, so an isolated build environment works as well as a venv.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

execute_process(
  COMMAND "${Python_EXECUTABLE}" -c
  "import importlib.metadata as m, pathlib
files = m.distribution('tbb-devel').files or []
cfg = next(f for f in files if f.name == 'TBBConfig.cmake')
print(pathlib.Path(m.distribution('tbb-devel').locate_file(cfg)).resolve().parent)"
  OUTPUT_VARIABLE _tbb_cmake_dir
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _tbb_lookup)
if(_tbb_lookup EQUAL 0 AND EXISTS "${_tbb_cmake_dir}/TBBConfig.cmake")
  set(TBB_DIR "${_tbb_cmake_dir}")
endif()
set(TBB_FIND_RELEASE_ONLY ON)
find_package(TBB REQUIRED COMPONENTS tbb)
get_target_property(_tbb_location TBB::tbb IMPORTED_LOCATION_RELEASE)
get_filename_component(TBB_LIBRARY_DIR "${_tbb_location}" DIRECTORY)
message(STATUS "oneTBB from ${TBB_DIR}, libraries in ${TBB_LIBRARY_DIR}")
