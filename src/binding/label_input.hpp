#pragma once
// Column labels of a sample matrix, as dimod names them: one name of a
// binary index per column, a plain integer or a pair (u, v).

#include "binding/errors.hpp"
#include "qubo/decode_bin.hpp"

namespace vf::py {

/// The labels of an iterable (a list, a tuple, dimod's Variables, a numpy
/// array), read once. A one-dimensional integer buffer, or an iterable
/// whose first item is an integer (an int or an object with __index__ that
/// is no sequence), holds plain labels: each must be a non-negative integer
/// that fits 64 bits. A two-dimensional numpy array of two columns, or any
/// other iterable, holds pairs: each label must be a tuple or list of two
/// such integers. Any other label raises ValueError("labels[<j>] = <repr>
/// names no binary index"); a str is refused with TypeError. The budget is
/// asked before the labels are reserved and whenever they grow.
///
/// CAUTION: runs Python code (__iter__, __index__, __repr__).
ColumnLabels to_labels(PyObject* object);

}  // namespace vf::py
