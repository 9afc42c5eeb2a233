#pragma once
// Binding of call arguments to parameters. Every parameter may be given by
// position or by keyword; the first `required` ones must be, and a later one
// left out is left empty (its default is the caller's to apply).

#include <array>
#include <cstddef>
#include <span>

#include "binding/python.hpp"

namespace vf::py {

/// Fills `slots` (one per name, borrowed references; nullptr for an
/// optional parameter left out) from a vectorcall-style argument vector, or
/// raises the interpreter-style TypeError.
void bind_fastcall(const char* call_name, std::span<const char* const> names,
                   std::size_t required, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, std::span<PyObject*> slots);

/// The same for a positional tuple and a keyword dict (tp_new).
void bind_tuple_dict(const char* call_name, std::span<const char* const> names,
                     std::size_t required, PyObject* args, PyObject* kwargs,
                     std::span<PyObject*> slots);

/// A parameter list. `call_name` is how messages name the callable, such as
/// "add_lin()" or "Lin.__new__()".
template <std::size_t N>
struct Signature {
  const char* call_name;
  std::array<const char*, N> names;
  std::size_t required = N;  // the parameters before this one are required
};

}  // namespace vf::py
