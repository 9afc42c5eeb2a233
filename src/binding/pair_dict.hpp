#pragma once
// The dict of named pairs that quad_todict returns.

#include "binding/errors.hpp"
#include "qubo/todict.hpp"

namespace vf::py {

/// A new dict {((u, v), (w, z)): coefficient}, filled in the entries' order
/// (ascending). Each name tuple is built once and shared by every key that
/// uses it; each key and each float is built once per entry.
OwnedRef pair_dict(const NamedEntries& entries);

/// What pair_dict builds, per entry (its key tuple, its float and its share
/// of the dict) and per name (the name tuple, its two ints and the two
/// slots of the table that holds it), for quad_todict's one check.
ObjectCosts pair_dict_costs();

}  // namespace vf::py
