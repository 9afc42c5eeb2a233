#pragma once
// veltranefunc hands its classes to veltranefunc_arrays through one capsule,
// kept in the interpreter's state dict (like NativeFailure) so that it adds
// no name to the module. The sibling reads Lin and Quad objects in place, so
// it must take them only from the veltranefunc of its own build: the capsule
// carries the build's tag and the object sizes, and anything else found
// under that key (a look-alike module, another release on the path) is
// refused with ImportError before a single object is read.

#include <cstddef>

#include "binding/python.hpp"
#include "core/parallel.hpp"

namespace vf::py {

/// What the capsule points to. Its first member is never moved, so that a
/// capsule of another build can always be told apart by its tag.
struct TypesCapsule {
  const char* build_tag;
  std::size_t lin_size;   // tp_basicsize of Lin as this build lays it out
  std::size_t quad_size;  // tp_basicsize of Quad as this build lays it out
  PyTypeObject* lin;
  PyTypeObject* quad;
  PoolEntry pool;  // the sibling runs its parallel maps on this one
};

/// The capsule's name, and its key in the interpreter's state dict.
inline constexpr const char* kTypesCapsuleName = "veltranefunc_runtime.types";

/// The tag of this build: a digest of its sources and version.
const char* build_tag() noexcept;

}  // namespace vf::py
