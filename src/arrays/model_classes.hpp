#pragma once
#include "binding/python.hpp"

namespace vf::py {

/// Makes Model and Decoded, written in Python, names of `module`.
void add_model_classes(PyObject* module);

}  // namespace vf::py
