#include "types/lin_object.hpp"

#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "platform/forced_unwind.hpp"

namespace vf::py {
namespace {

constexpr Signature<2> kNewSignature{"Lin.__new__()", {"index_list", "coef_list"}};

PyObject* lin_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    const Arguments bound(kNewSignature, args, kwargs);
    Lin value{bound.index_list(0), bound.coef_list(1)};
    return create_object<LinObject>(type, std::move(value));
  });
}

// Lin(...) itself: the same as __new__, without packing the arguments into
// a tuple first. Many forms are built one small Lin at a time.
PyObject* lin_call(PyObject* type, PyObject* const* args, std::size_t nargsf, PyObject* kwnames) {
  return guard([&] {
    const Arguments bound(kNewSignature, args, PyVectorcall_NARGS(nargsf), kwnames);
    Lin value{bound.index_list(0), bound.coef_list(1)};
    return create_object<LinObject>(reinterpret_cast<PyTypeObject*>(type), std::move(value));
  });
}

// The borrow is taken before the arguments are converted: an __index__ or
// __float__ that reads this object meanwhile gets "Already mutably borrowed".
// Both pushes happen only once both conversions have succeeded.
PyObject* lin_append(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> kSignature{"Lin.append()", {"index", "a"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    ExclusiveBorrow<LinObject> borrow(reinterpret_cast<LinObject*>(self));
    const std::uint64_t index = bound.index(0);
    const float a = bound.coef(1);
    Lin& lin = borrow.value();
    lin.index_list.push_back(index);
    try {
      lin.coef_list.push_back(a);
    } catch (const vf::ForcedUnwind&) {
      throw;
    } catch (...) {
      lin.index_list.pop_back();  // out of memory: leave the object as it was
      throw;
    }
    return none();
  });
}

PyGetSetDef lin_getset[] = {
    {"index_list", get_field<LinObject, &Lin::index_list>,
     set_field<LinObject, &Lin::index_list, to_index_list>, "", const_cast<char*>("index_list")},
    {"coef_list", get_field<LinObject, &Lin::coef_list>,
     set_field<LinObject, &Lin::coef_list, to_coef_list>, "", const_cast<char*>("coef_list")},
    {},
};

PyMethodDef lin_methods[] = {
    fastcall_def("append", lin_append, "append($self, index, a)\n--\n\n"),
    {},
};

PyType_Slot lin_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(lin_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<LinObject>)},
    {Py_tp_getset, lin_getset},
    {Py_tp_methods, lin_methods},
    {Py_tp_doc, const_cast<char*>("Lin(index_list, coef_list)\n--\n\n")},
    {},
};

// Immutable: a class attribute replaced from Python (__new__, say) could
// make instances whose native value was never constructed.
PyType_Spec lin_spec = {"builtins.Lin", sizeof(LinObject), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, lin_slots};

}  // namespace

PyTypeObject* LinObject::type() {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) {
    type = reinterpret_cast<PyTypeObject*>(require(PyType_FromSpec(&lin_spec)).release());
    type->tp_vectorcall = lin_call;  // not a slot before 3.14
  }
  return type;
}

}  // namespace vf::py
