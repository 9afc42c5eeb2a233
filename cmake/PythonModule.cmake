# veltranefunc_add_module(NAME SOURCES...): one extension module of this
# distribution, linked against the binding layer and the native core, exporting its initialiser
# only, and installed at the top of site-packages.
function(veltranefunc_add_module name)
  Python_add_library(${name} MODULE WITH_SOABI ${ARGN})
  # FindPython takes the ABI tag from the interpreter it runs, and in a cross
  # build it runs none and names the module without one (veltranefunc.so),
  # which a folder shared by two CPythons would load for both: there the tag
  # given to the build names it (Python_SOABI, or scikit-build-core's).
  if(NOT Python_SOABI)
    set(soabi "$CACHE{Python_SOABI}")
    if(NOT soabi)
      set(soabi "${SKBUILD_SOABI}")
    endif()
    if(NOT soabi)
      message(FATAL_ERROR "no ABI tag for the module ${name}: give -DPython_SOABI=<tag> "
                          "(cpython-311-aarch64-linux-gnu, cp311-win_amd64, ...)")
    endif()
    get_target_property(suffix ${name} SUFFIX)
    if(NOT suffix)
      set(suffix "${CMAKE_SHARED_MODULE_SUFFIX}")
    endif()
    set_target_properties(${name} PROPERTIES SUFFIX ".${soabi}${suffix}")
  endif()
  target_link_libraries(${name} PRIVATE veltranefunc_binding veltranefunc_core)
  # Export PyInit_<name> and nothing else (template instances of the
  # standard library would otherwise leak out with default visibility). A
  # version script is for ELF linkers; Mach-O and PE export only what is
  # marked, which hidden visibility already leaves to PyInit_<name>.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(exports "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/exports.map.in" "${exports}" @ONLY)
    target_link_options(${name} PRIVATE -Wl,--version-script=${exports}
                        -Wl,--no-undefined-version)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS "${exports}")
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION .)
endfunction()
