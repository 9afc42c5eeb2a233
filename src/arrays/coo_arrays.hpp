#pragma once
// The tuples that quad_tocoo and quad_tovectors return.

#include "binding/errors.hpp"
#include "costs/costs.hpp"
#include "qubo/todict.hpp"
#include "qubo/tovectors.hpp"

namespace vf::py {

/// (variables, rows, cols, coefs): the list of name tuples (u, v), or with
/// `plain` an array of the names u (uint64, format "Q"), then
/// three arrays beside the keys: the row's and the column's position in
/// variables (uint32, format "I") and the coefficient (float32, format
/// "f"). rows and cols view the keys in place, 8 bytes apart, and share
/// them; coefs takes over the coefficients. No item is copied.
OwnedRef coo_arrays(NamedEntries&& entries, bool plain);

/// What coo_arrays builds from an export of `shape` beside the entries it
/// takes over, checked before the export: a name tuple of two ints per name
/// that an entry may use, in the variables list. A bound.
Bytes coo_arrays_bytes(const costs::ExportShape& shape);

/// (variables, linear, rows, cols, coefs): the variables as in coo_arrays, the
/// linear biases beside it (float32, "f"), then the off-diagonal entries as
/// in coo_arrays. Nothing is copied.
OwnedRef vectors_arrays(NamedVectors&& vectors, bool plain);

/// What vectors_arrays builds from an export of `shape` beside the vectors
/// it takes over. A bound.
Bytes vectors_arrays_bytes(const costs::ExportShape& shape);

}  // namespace vf::py
