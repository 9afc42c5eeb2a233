/*
 * Exposes vf::Quad to Python as an immutable heap type with a constructor, three readable and
 * writable list fields and a dense export. Arguments are converted to native lists before an
 * object exists, and todense reads them back under a shared borrow.
 */
#include "types/quad_object.hpp"

#include "binding/arguments.hpp"
#include "binding/object_costs.hpp"
#include "binding/results.hpp"
#include "core/todense.hpp"

namespace vf::py {
namespace {

PyObject* quad_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    static constexpr Signature<3> kSignature{
        "Quad.__new__()", {"index_list", "index_list_list", "coef_list_list"}};
    const Arguments bound(kSignature, args, kwargs);
    // Braces convert the arguments left to right, so with several bad ones the leftmost reports
    // its error, and no object is created until all three have converted.
    Quad value{bound.index_list(0), bound.index_rows(1), bound.coef_rows(2)};
    return create_object<QuadObject>(type, std::move(value));
  });
}

PyObject* quad_todense(PyObject* self, PyObject*) {
  return guard([&] {
    // Held until the lambda returns, so it spans the memory check, the computation and the
    // building of the lists.
    SharedBorrow<QuadObject> borrow(reinterpret_cast<QuadObject*>(self));
    const Quad& quad = borrow.value();
    // The side of the square result: for n = 3 the check below counts 9 floats in 4 lists.
    const std::size_t n = quad.index_list.size();
    // A list of n floats per row, and the list of rows.
    require_memory("todense", costs::todense(n), kFloatListCosts.of(Bytes::of(n, n).value(), n + 1));
    return dense_rows(todense(quad), n);
  });
}

PyGetSetDef quad_getset[] = {
    {"index_list", get_field<QuadObject, &Quad::index_list>,
     set_field<QuadObject, &Quad::index_list, to_index_list>, "",
     const_cast<char*>("index_list")},
    {"index_list_list", get_field<QuadObject, &Quad::index_list_list>,
     set_field<QuadObject, &Quad::index_list_list, to_index_rows>, "",
     const_cast<char*>("index_list_list")},
    {"coef_list_list", get_field<QuadObject, &Quad::coef_list_list>,
     set_field<QuadObject, &Quad::coef_list_list, to_coef_rows>, "",
     const_cast<char*>("coef_list_list")},
    {},
};

PyMethodDef quad_methods[] = {
    {"todense", quad_todense, METH_NOARGS, "todense($self)\n--\n\n"},
    {},
};

PyType_Slot quad_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(quad_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<QuadObject>)},
    {Py_tp_getset, quad_getset},
    {Py_tp_methods, quad_methods},
    {Py_tp_doc, const_cast<char*>("Quad(index_list, index_list_list, coef_list_list)\n--\n\n")},
    {},
};

// Immutable: a class attribute replaced from Python (__new__, say) could
// make instances whose native value was never constructed.
PyType_Spec quad_spec = {"builtins.Quad", sizeof(QuadObject), 0,
                         Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, quad_slots};

}  // namespace

PyTypeObject* QuadObject::type() {
  // Assigned only once require has accepted the new class, so a failed build leaves it null and
  // the next call tries again.
  static PyTypeObject* type = nullptr;
  if (type == nullptr)
    type = reinterpret_cast<PyTypeObject*>(require(PyType_FromSpec(&quad_spec)).release());
  return type;
}

}  // namespace vf::py
