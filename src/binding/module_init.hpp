#pragma once
// What the initialisers of the extension modules share: the refusal of a
// second interpreter and the registration of public names.

#include <span>

#include "binding/errors.hpp"

namespace vf::py {

/// Records the interpreter of the first import; raises ImportError("<module>
/// does not support sub-interpreters") in any other interpreter. Each module
/// keeps its own record.
void refuse_second_interpreter(const char* module_name);

/// Appends the name to __all__ (created if absent), then sets the attribute.
void add_name(PyObject* module, const char* name, PyObject* value);

/// Adds each function, bound to the module, in order.
void add_functions(PyObject* module, std::span<PyMethodDef* const> functions);

}  // namespace vf::py
