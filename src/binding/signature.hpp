#pragma once
// Binding of call arguments to parameters. Every parameter is required and
// may be given by position or by keyword; there are no defaults.

#include <array>
#include <cstddef>
#include <span>

#include "binding/python.hpp"

namespace vf::py {

/// Fills `slots` (one per name, borrowed references) from a vectorcall-style
/// argument vector, or raises the interpreter-style TypeError.
void bind_fastcall(const char* call_name, std::span<const char* const> names,
                   PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   std::span<PyObject*> slots);

/// The same for a positional tuple and a keyword dict (tp_new).
void bind_tuple_dict(const char* call_name, std::span<const char* const> names,
                     PyObject* args, PyObject* kwargs, std::span<PyObject*> slots);

/// A parameter list. `call_name` is how messages name the callable, such as
/// "add_lin()" or "Lin.__new__()".
template <std::size_t N>
struct Signature {
  const char* call_name;
  std::array<const char*, N> names;
};

}  // namespace vf::py
