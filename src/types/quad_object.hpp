#pragma once
#include "binding/value_object.hpp"
#include "core/quad.hpp"

namespace vf::py {

/// The Python class Quad: a vf::Quad and its borrow counter.
struct QuadObject : ValueObject<Quad> {
  static constexpr const char* kName = "Quad";
  /// The class, built on first need and kept for the life of the process.
  static PyTypeObject* type();
};

}  // namespace vf::py
