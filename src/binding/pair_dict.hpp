#pragma once
// The dict of named pairs that quad_todict returns.

#include "binding/errors.hpp"
#include "qubo/todict.hpp"

namespace vf::py {

/// A new dict {((u, v), (w, z)): coefficient}, filled in the entries' order
/// (ascending). Each name tuple is built once and shared by every key that
/// uses it; each key and each float is built once per entry.
OwnedRef pair_dict(const NamedEntries& entries);

}  // namespace vf::py
