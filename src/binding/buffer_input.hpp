#pragma once
// Bulk reading of numeric buffers: a numpy array, an array.array, a
// memoryview, bytes or a bytearray whose items are plain numbers is copied
// in one pass instead of item by item.
//
// Each reader gives the same vector, or raises the same error, as the
// item-by-item path would for the same object; where it cannot promise that
// it returns nothing and the caller takes the item-by-item path. Only exact
// types whose items come from their own C code qualify (a subclass may
// override item access), and only formats whose items convert without
// Python code: signed and unsigned integers of 1 to 8 bytes, float32,
// float64, and bool where a coefficient is read (a bool item is no index to
// numpy). Float items where an index is read, float16, complex, byte
// orders other than this machine's, suboffsets, and every other shape take
// the item-by-item path, whose outcome is then the reference.
//
// No Python code runs while a buffer is read.

#include <cstdint>
#include <optional>
#include <vector>

#include "binding/python.hpp"
#include "qubo/name_table.hpp"

namespace vf::py {

/// A one-dimensional buffer read as indices, or nothing.
std::optional<std::vector<std::uint64_t>> read_index_buffer(PyObject* object);
/// A one-dimensional buffer read as coefficients, or nothing.
std::optional<std::vector<float>> read_coef_buffer(PyObject* object);
/// A one-dimensional buffer read as bounds (bound_input.hpp), or nothing.
std::optional<std::vector<long double>> read_bound_buffer(PyObject* object);
/// A two-dimensional numpy array read as a table of index rows (row b is
/// the array's b-th row), or nothing.
std::optional<std::vector<std::vector<std::uint64_t>>> read_index_buffer_table(PyObject* object);
/// The rows of a two-dimensional numpy array of integers, each cut to its
/// first two numbers (`columns` tells how many each row had; with fewer than
/// two the names are zeros). Every number is checked as an index.
struct IndexPairs {
  std::vector<BinaryName> pairs;
  std::size_t columns;
};
/// A two-dimensional numpy array read as IndexPairs, or nothing. Where the
/// table reader gives one vector per row, this gives one flat vector.
std::optional<IndexPairs> read_index_buffer_pairs(PyObject* object);
/// A two-dimensional numpy array read as a table of coefficient rows, or
/// nothing.
std::optional<std::vector<std::vector<float>>> read_coef_buffer_table(PyObject* object);

}  // namespace vf::py
