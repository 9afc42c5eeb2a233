#include "lib/publish_types.hpp"

#include "binding/errors.hpp"
#include "binding/types_capsule.hpp"
#include "types/lin_object.hpp"
#include "types/quad_object.hpp"

namespace vf::py {

void publish_types() {
  // The classes live for the life of the process, and so does this record.
  static const TypesCapsule types{build_tag(), sizeof(LinObject), sizeof(QuadObject),
                                  LinObject::type(), QuadObject::type(), own_pool()};
  PyObject* shared = PyInterpreterState_GetDict(PyInterpreterState_Get());  // borrowed
  if (shared == nullptr) raise(PyExc_ImportError, "veltranefunc: no interpreter state dict");
  OwnedRef capsule = require(
      PyCapsule_New(const_cast<TypesCapsule*>(&types), kTypesCapsuleName, nullptr));
  require(PyDict_SetItemString(shared, kTypesCapsuleName, capsule.get()));
}

}  // namespace vf::py
