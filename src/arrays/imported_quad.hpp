#pragma once
// The Quad objects of the imported veltranefunc, read in place. This module
// is built from the same sources, so its QuadObject is their layout and its
// SharedBorrow their borrow; but the class is veltranefunc's own, looked up
// once, and this module never creates one.

#include "types/quad_object.hpp"

namespace vf::py {

/// A Quad object of veltranefunc, laid out as QuadObject.
struct ImportedQuad : QuadObject {
  /// veltranefunc.Quad. It cannot be subclassed, so an instance check is a
  /// check of the exact class. import_quad_class() must have run.
  static PyTypeObject* type();
};

/// Imports veltranefunc and keeps its Quad class for the life of the
/// process; ImportError when that class is not laid out as QuadObject (a
/// veltranefunc of another build).
void import_quad_class();

}  // namespace vf::py
