// Model and Decoded, the model layer, are written in Python (the package
// _veltranefunc_model beside this module) over the functions here. The
// module's __getattr__ imports that package the first time either name is
// asked for, so that importing veltranefunc_arrays never needs numpy.

#include <algorithm>
#include <array>

#include "arrays/model_classes.hpp"
#include "binding/errors.hpp"
#include "binding/guard.hpp"

namespace vf::py {
namespace {

constexpr const char* kPackage = "_veltranefunc_model";
constexpr std::array<const char*, 2> kNames{"Model", "Decoded"};

bool is_model_name(PyObject* name) {
  return PyUnicode_Check(name) &&
         std::any_of(kNames.begin(), kNames.end(), [&](const char* known) {
           return PyUnicode_CompareWithASCIIString(name, known) == 0;
         });
}

PyObject* module_getattr(PyObject* module, PyObject* name) {
  return guard([&] {
    if (!is_model_name(name)) {
      PyErr_Format(PyExc_AttributeError, "module 'veltranefunc_arrays' has no attribute %R",
                   name);
      throw PythonErrorSet{};
    }
    OwnedRef package = require(PyImport_ImportModule(kPackage));
    OwnedRef value = require(PyObject_GetAttr(package.get(), name));
    // Kept in the module, so the import runs once.
    require(PyObject_SetAttr(module, name, value.get()));
    return value;
  });
}

PyObject* module_dir(PyObject* module, PyObject*) {
  return guard([&] {
    OwnedRef names = require(PyDict_Keys(PyModule_GetDict(module)));
    for (const char* known : kNames) {
      OwnedRef text = require(PyUnicode_FromString(known));
      if (require(PySequence_Contains(names.get(), text.get())) == 0) {
        require(PyList_Append(names.get(), text.get()));
      }
    }
    require(PyList_Sort(names.get()));
    return names;
  });
}

PyMethodDef kHooks[] = {
    {"__getattr__", module_getattr, METH_O,
     "__getattr__(name, /)\n--\n\nImports the model layer (Model, Decoded) on first use."},
    {"__dir__", module_dir, METH_NOARGS, "__dir__()\n--\n\nThe module's names."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void add_model_classes(PyObject* module) {
  require(PyModule_AddFunctions(module, kHooks));
  // Listed in __all__ like the module's own names (a star import then
  // imports the model layer).
  OwnedRef all = require(PyObject_GetAttrString(module, "__all__"));
  for (const char* known : kNames) {
    OwnedRef text = require(PyUnicode_FromString(known));
    require(PyList_Append(all.get(), text.get()));
  }
}

}  // namespace vf::py
