#pragma once
// Conversion of Python values into native numbers and vectors, one function
// per argument kind. Each raises PythonErrorSet with the Python error set.
//
// Vectors are sized with the memory budget: MemoryError is raised before a
// vector grows past what the process can get. Numeric buffers are read in
// bulk (binding/buffer_input.hpp).
//
// CAUTION: runs Python code. Converting an object that is not an exact int,
// float, list or tuple may call its __index__, __float__, __len__ or
// __iter__, which can reach any object, including the one being converted.

#include <cstdint>
#include <vector>

#include "binding/errors.hpp"
#include "core/ragged.hpp"

namespace vf::py {

/// The operation named when an argument's vector would not fit.
inline constexpr const char* kReadingArguments = "reading the arguments";

std::uint64_t to_index(PyObject* object);
float to_coef(PyObject* object);
std::vector<std::uint64_t> to_index_list(PyObject* object);
std::vector<float> to_coef_list(PyObject* object);
std::vector<std::vector<std::uint64_t>> to_index_table(PyObject* object);
std::vector<std::vector<float>> to_coef_table(PyObject* object);
/// The two tables as flat tables, for a Quad's rows.
Ragged<std::uint64_t> to_index_rows(PyObject* object);
Ragged<float> to_coef_rows(PyObject* object);

/// Rewrites the pending error as the argument error of `parameter`: an
/// exception whose type is exactly TypeError becomes
/// TypeError("argument '<parameter>': <message>") with the same __cause__,
/// context and traceback; any other exception is left as it is.
void name_argument_error(const char* parameter) noexcept;

/// convert(object), with a failure reported as the argument error of
/// `parameter`.
template <class Convert>
auto convert_argument(const char* parameter, Convert&& convert, PyObject* object) {
  try {
    return convert(object);
  } catch (const PythonErrorSet&) {
    name_argument_error(parameter);
    throw;
  }
}

}  // namespace vf::py
