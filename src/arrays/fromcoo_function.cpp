// Entry point of the form built from coordinate lists.

#include <string>

#include "arrays/docstrings.hpp"
#include "arrays/functions.hpp"
#include "arrays/imported_quad.hpp"
#include "binding/arguments.hpp"
#include "binding/function_def.hpp"
#include "qubo/fromcoo.hpp"

namespace vf::py {
namespace {

PyObject* quad_fromcoo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<3> kSignature{"quad_fromcoo()", {"rows", "cols", "coefs"}};
    const Arguments bound(kSignature, args, nargs, kwnames);
    const auto rows = bound.index_list(0);
    const auto cols = bound.index_list(1);
    const auto coefs = bound.coef_list(2);
    if (cols.size() != rows.size() || coefs.size() != rows.size()) {
      const std::string message =
          "quad_fromcoo(): rows, cols and coefs must have the same length, not " +
          std::to_string(rows.size()) + ", " + std::to_string(cols.size()) + " and " +
          std::to_string(coefs.size());
      raise(PyExc_ValueError, message.c_str());
    }
    return create_object<ImportedQuad>(ImportedQuad::type(), vf::quad_fromcoo(rows, cols, coefs));
  });
}

}  // namespace

PyMethodDef quad_fromcoo_def =
    fastcall_def("quad_fromcoo", quad_fromcoo, doc::quad_fromcoo);

}  // namespace vf::py
