#pragma once
// What the initialisers of the extension modules share: one module object
// per process, living in the main interpreter, and the registration of
// public names.

#include <span>

#include "binding/errors.hpp"

namespace vf::py {

/// Raises ImportError("<module> does not support sub-interpreters") in any
/// interpreter but the main one. The main interpreter lives as long as the
/// process, so the module object, its types and the failure class, which
/// are kept for the life of the process, always belong to a live
/// interpreter; and a sub-interpreter that tried first leaves nothing behind
/// that would keep the main interpreter out.
void refuse_sub_interpreter(const char* module_name);

/// A single-phase module created once per process, in the main interpreter.
class ProcessModule {
 public:
  ProcessModule(const char* name, const char* doc);

  /// The module's initialiser: refuses a sub-interpreter, runs prepare() on
  /// every import, and returns the module object, created and filled by
  /// fill(module) at the first import that gets that far.
  template <class Prepare, class Fill>
  OwnedRef import(Prepare&& prepare, Fill&& fill) {
    refuse_sub_interpreter(def_.m_name);
    prepare();
    if (module_ == nullptr) {
      OwnedRef module = require(PyModule_Create(&def_));
      fill(module.get());
      module_ = module.release();
    }
    return OwnedRef::borrow(module_);
  }

 private:
  PyModuleDef def_;
  PyObject* module_ = nullptr;  // kept for the life of the process
};

/// Appends the name to __all__ (created if absent), then sets the attribute.
void add_name(PyObject* module, const char* name, PyObject* value);

/// Adds each function, bound to the module, in order.
void add_functions(PyObject* module, std::span<PyMethodDef* const> functions);

}  // namespace vf::py
