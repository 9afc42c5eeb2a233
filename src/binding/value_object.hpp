#pragma once
// What Lin and Quad objects share: a Python object that holds one native
// value and a borrow counter, and the slots that every such class needs.
//
// tp_alloc zero-fills the memory but runs no C++ constructor, so the value
// is placement-constructed after allocation and destroyed by hand in
// tp_dealloc.

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "binding/borrow.hpp"
#include "binding/convert.hpp"
#include "binding/errors.hpp"
#include "binding/guard.hpp"
#include "binding/results.hpp"

namespace vf::py {

template <class Native>
struct ValueObject {
  using Value = Native;
  PyObject_HEAD
  Native value;
  BorrowCounter borrows;
};

/// A new instance of Object's class holding `value`, without running the
/// class's __new__.
template <class Object>
OwnedRef create_object(PyTypeObject* type, typename Object::Value&& value) {
  OwnedRef self = require(type->tp_alloc(type, 0));
  auto* object = reinterpret_cast<Object*>(self.get());
  new (&object->value) typename Object::Value(std::move(value));
  new (&object->borrows) BorrowCounter{};
  return self;
}

template <class Object>
OwnedRef create_object(typename Object::Value&& value) {
  return create_object<Object>(Object::type(), std::move(value));
}

template <class Object>
void dealloc_object(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<Object*>(self)->value);
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

/// The object as an Object, or the type-mismatch TypeError.
template <class Object>
Object* cast_object(PyObject* object) {
  if (!PyObject_TypeCheck(object, Object::type())) raise_type_mismatch(object, Object::kName);
  return reinterpret_cast<Object*>(object);
}

/// Getter of one field: a fresh Python list built under a shared borrow,
/// once the budget allows it. The closure is the field's name; the
/// operation is named "<class>.<field>".
template <class Object, auto Field>
PyObject* get_field(PyObject* self, void* closure) {
  return guard([&] {
    SharedBorrow<Object> borrow(reinterpret_cast<Object*>(self));
    const auto& field = borrow.value().*Field;
    const Bytes needed = python_bytes(field);
    if (needed.value() >= kUnmeasuredBytes) {  // spares small lists building the name
      const std::string operation =
          std::string(Object::kName) + "." + static_cast<const char*>(closure);
      require_memory(operation.c_str(), needed);
    }
    return to_python(field);
  });
}

/// Setter of one field. The closure is the field's name. The value is
/// converted before the object is borrowed, so a conversion that runs Python
/// code may still read this object; the whole field is then replaced.
template <class Object, auto Field, auto Convert>
int set_field(PyObject* self, PyObject* value, void* closure) {
  return guard_status([&] {
    if (value == nullptr) raise(PyExc_AttributeError, "can't delete attribute");
    auto converted = convert_argument(static_cast<const char*>(closure), Convert, value);
    ExclusiveBorrow<Object> borrow(reinterpret_cast<Object*>(self));
    borrow.value().*Field = std::move(converted);
  });
}

}  // namespace vf::py
