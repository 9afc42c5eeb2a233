#pragma once
// A names table of the array exports and the decoding, read once into one
// flat native array: one integer per binary index (plain names) or a pair
// of integers per binary index.

#include "binding/errors.hpp"
#include "qubo/name_table.hpp"

namespace vf::py {

/// The table `object` as names of binary indices, lookups failing with a
/// ValueError that names `table_name`:
/// - a one-dimensional buffer of integers, or a sequence whose first item is
///   an integer (an int or an object with __index__ that is no sequence):
///   plain names, every item an integer;
/// - a two-dimensional numpy array of integers, or a sequence of sequences:
///   binary index b is named by the two numbers of item b, each an
///   integer; an item of fewer than two numbers names nothing, one of more
///   raises ValueError("<table_name>[<b>] holds <n> numbers, not two").
/// An empty sequence is a table of pairs. A str is refused with TypeError,
/// as is a table whose items are neither integers nor sequences; a table of
/// both kinds raises ValueError naming the first item of the other kind.
/// The budget is asked before the table grows.
///
/// CAUTION: runs Python code (__iter__, __index__, __len__).
NameTable to_name_table(PyObject* object, const char* table_name);

/// The argument binindex_index read as its names.
inline NameTable read_binindex_index(PyObject* object) {
  return to_name_table(object, "binindex_index");
}

}  // namespace vf::py
