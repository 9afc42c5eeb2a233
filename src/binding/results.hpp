#pragma once
// Conversion of native results into new Python objects. Lists are created at
// their final length and filled in place; 32-bit floats are widened exactly.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/errors.hpp"
#include "core/ragged.hpp"
#include "costs/costs.hpp"

namespace vf::py {

OwnedRef to_python(const std::vector<float>& values);
OwnedRef to_python(const std::vector<std::uint64_t>& values);
OwnedRef to_python(const std::vector<std::vector<float>>& rows);
OwnedRef to_python(const std::vector<std::vector<std::uint64_t>>& rows);
OwnedRef to_python(const Ragged<float>& rows);
OwnedRef to_python(const Ragged<std::uint64_t>& rows);

/// What to_python(values) builds, to be checked before it is built: exact
/// but for floats, which may come from the interpreter's free list.
Bytes python_bytes(const std::vector<float>& values);
Bytes python_bytes(const std::vector<std::uint64_t>& values);
Bytes python_bytes(const std::vector<std::vector<float>>& rows);
Bytes python_bytes(const std::vector<std::vector<std::uint64_t>>& rows);
Bytes python_bytes(const Ragged<float>& rows);
Bytes python_bytes(const Ragged<std::uint64_t>& rows);

/// The one check of an operation whose result becomes Python objects: its
/// native need and `objects`, what is built from the result.
inline void require_memory(const char* operation, const costs::Need& need, Bytes objects) {
  vf::require_memory(operation, need.bytes + objects);
}

/// The pair (found, position) as a tuple of a bool and an int.
OwnedRef found_position(bool found, std::size_t position);

/// The dense rows of an n-by-n row-major matrix as n lists of n floats.
OwnedRef dense_rows(const std::vector<float>& matrix, std::size_t n);

/// None, as a new reference.
inline OwnedRef none() { return OwnedRef::borrow(Py_None); }

}  // namespace vf::py
