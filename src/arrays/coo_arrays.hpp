#pragma once
// The tuple that quad_tocoo returns.

#include "binding/errors.hpp"
#include "qubo/todict.hpp"

namespace vf::py {

/// (variables, rows, cols, coefs): the list of name tuples (u, v), then
/// three arrays beside the keys: the row's and the column's position in
/// variables (uint32, format "I") and the coefficient (float32, format
/// "f"). rows and cols view the keys in place, 8 bytes apart, and share
/// them; coefs takes over the coefficients. No item is copied.
OwnedRef coo_arrays(NamedEntries&& entries);

/// What coo_arrays builds beside the entries it takes over: a name tuple of
/// two ints per used name, in the variables list.
ObjectCosts coo_arrays_costs();

}  // namespace vf::py
