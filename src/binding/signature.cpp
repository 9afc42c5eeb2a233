#include "binding/signature.hpp"

#include <string>
#include <vector>

#include "binding/errors.hpp"

namespace vf::py {
namespace {

[[noreturn]] void raise_type_error(const std::string& message) {
  raise(PyExc_TypeError, message.c_str());
}

void check_positional_count(const char* call_name, std::size_t params, std::size_t required,
                            Py_ssize_t given) {
  if (static_cast<std::size_t>(given) <= params) return;
  const std::string from = required < params ? "from " + std::to_string(required) + " to " : "";
  raise_type_error(std::string(call_name) + " takes " + from + std::to_string(params) +
                   " positional arguments but " + std::to_string(given) + " " +
                   (given == 1 ? "was" : "were") + " given");
}

void fill_keyword(const char* call_name, std::span<const char* const> names, PyObject* key,
                  PyObject* value, std::span<PyObject*> slots) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (PyUnicode_CompareWithASCIIString(key, names[i]) != 0) continue;
    if (slots[i] != nullptr)
      raise_type_error(std::string(call_name) + " got multiple values for argument '" +
                       names[i] + "'");
    slots[i] = value;
    return;
  }
  // Formatted from the key itself: any str, surrogates and NULs included.
  PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", call_name, key);
  throw PythonErrorSet{};
}

void check_all_given(const char* call_name, std::span<const char* const> names,
                     std::size_t required, std::span<PyObject*> slots) {
  std::vector<const char*> missing;
  for (std::size_t i = 0; i < required; ++i)
    if (slots[i] == nullptr) missing.push_back(names[i]);
  if (missing.empty()) return;

  std::string list;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) {
      if (missing.size() > 2) list += ",";
      list += (i + 1 == missing.size()) ? " and " : " ";
    }
    list += std::string("'") + missing[i] + "'";
  }
  raise_type_error(std::string(call_name) + " missing " + std::to_string(missing.size()) +
                   " required positional " + (missing.size() == 1 ? "argument" : "arguments") +
                   ": " + list);
}

}  // namespace

void bind_fastcall(const char* call_name, std::span<const char* const> names,
                   std::size_t required, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, std::span<PyObject*> slots) {
  const Py_ssize_t positional = PyVectorcall_NARGS(nargs);
  check_positional_count(call_name, names.size(), required, positional);
  for (Py_ssize_t i = 0; i < positional; ++i) slots[i] = args[i];
  if (kwnames != nullptr) {
    const Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < count; ++k)
      fill_keyword(call_name, names, PyTuple_GET_ITEM(kwnames, k), args[positional + k], slots);
  }
  check_all_given(call_name, names, required, slots);
}

void bind_tuple_dict(const char* call_name, std::span<const char* const> names,
                     std::size_t required, PyObject* args, PyObject* kwargs,
                     std::span<PyObject*> slots) {
  const Py_ssize_t positional = PyTuple_GET_SIZE(args);
  check_positional_count(call_name, names.size(), required, positional);
  for (Py_ssize_t i = 0; i < positional; ++i) slots[i] = PyTuple_GET_ITEM(args, i);
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &pos, &key, &value))
      fill_keyword(call_name, names, key, value, slots);
  }
  check_all_given(call_name, names, required, slots);
}

}  // namespace vf::py
