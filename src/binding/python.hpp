#pragma once
// The one place that pulls in the interpreter's headers for the binding layer.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
