#pragma once
// Integer bounds as given: read without rounding, so that a bound which is
// not an integer, or not exact in single precision, can be refused rather
// than silently rounded.

#include <vector>

#include "binding/errors.hpp"

namespace vf::py {

/// The items of a sequence (not a str) as long double: an int exactly (any
/// 64-bit int; beyond, the nearest double), a float as it is, anything else
/// by its __index__, else by its __float__. A numeric buffer (buffer_input.hpp)
/// is read in bulk, with the same values.
///
/// CAUTION: runs Python code (__iter__, __index__, __float__).
std::vector<long double> to_bound_list(PyObject* object);

}  // namespace vf::py
