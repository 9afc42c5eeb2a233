#pragma once
// The dict of named pairs that quad_todict returns.

#include "binding/errors.hpp"
#include "qubo/todict.hpp"
#include "qubo/todict.hpp"

namespace vf::py {

/// A new dict {((u, v), (w, z)): coefficient}, filled in the entries' order
/// (ascending). Each name tuple is built once and shared by every key that
/// uses it; each key and each float is built once per entry.
OwnedRef pair_dict(const NamedEntries& entries);

/// What pair_dict builds from an export of `shape`, checked before the
/// export: the dict, one item per entry, with its tables as they grow and
/// each item's key tuple and float, and per name that an entry may use the name
/// tuple, its two ints and the two slots of the table that holds it. A
/// bound: equal keys summed make fewer items.
Bytes pair_dict_bytes(const ExportShape& shape);

}  // namespace vf::py
