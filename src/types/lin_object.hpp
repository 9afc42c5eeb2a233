#pragma once
#include "binding/value_object.hpp"
#include "core/lin.hpp"

namespace vf::py {

/// The Python class Lin: a vf::Lin and its borrow counter.
struct LinObject : ValueObject<Lin> {
  static constexpr const char* kName = "Lin";
  /// The class, built on first need and kept for the life of the process.
  static PyTypeObject* type();
};

}  // namespace vf::py
