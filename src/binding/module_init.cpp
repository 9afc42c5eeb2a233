#include "binding/module_init.hpp"

#include <string>

namespace vf::py {

void refuse_sub_interpreter(const char* module_name) {
  if (PyInterpreterState_Get() != PyInterpreterState_Main())
    raise(PyExc_ImportError,
          (std::string(module_name) + " does not support sub-interpreters").c_str());
}

ProcessModule::ProcessModule(const char* name, const char* doc)
    : def_{
          PyModuleDef_HEAD_INIT,
          name,
          doc,
          0,        // no per-module state
          nullptr,  // functions are added as attributes during initialisation
          nullptr,  // single-phase initialisation: no slots
          nullptr,
          nullptr,
          nullptr,
      } {}

void add_name(PyObject* module, const char* name, PyObject* value) {
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  PyObject* all = PyDict_GetItemString(dict, "__all__");  // borrowed
  OwnedRef created;
  if (all == nullptr) {
    created = require(PyList_New(0));
    require(PyDict_SetItemString(dict, "__all__", created.get()));
    all = created.get();
  }
  OwnedRef text = require(PyUnicode_FromString(name));
  require(PyList_Append(all, text.get()));
  require(PyModule_AddObjectRef(module, name, value));
}

void add_functions(PyObject* module, std::span<PyMethodDef* const> functions) {
  OwnedRef module_name = require(PyModule_GetNameObject(module));
  for (PyMethodDef* def : functions) {
    OwnedRef function = require(PyCFunction_NewEx(def, module, module_name.get()));
    add_name(module, def->ml_name, function.get());
  }
}

}  // namespace vf::py
