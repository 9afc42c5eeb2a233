#pragma once
// Bound arguments of one call, converted on request. Each accessor converts
// one parameter by its kind; a failure is reported as that parameter's
// argument error. Call the accessors in signature order: the first failure
// ends the call, and what was converted before it is released as the
// exception unwinds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binding/borrow.hpp"
#include "binding/convert.hpp"
#include "binding/object_list.hpp"
#include "binding/signature.hpp"
#include "binding/value_object.hpp"

namespace vf::py {

template <std::size_t N>
class Arguments {
 public:
  /// Binds a module function's or method's vectorcall arguments.
  Arguments(const Signature<N>& signature, PyObject* const* args, Py_ssize_t nargs,
            PyObject* kwnames)
      : signature_(signature) {
    bind_fastcall(signature.call_name, signature.names, signature.required, args, nargs, kwnames,
                  slots_);
  }
  /// Binds a constructor's positional tuple and keyword dict.
  Arguments(const Signature<N>& signature, PyObject* args, PyObject* kwargs)
      : signature_(signature) {
    bind_tuple_dict(signature.call_name, signature.names, signature.required, args, kwargs,
                    slots_);
  }

  /// Whether an optional parameter was given.
  bool given(std::size_t i) const { return slots_[i] != nullptr; }

  std::uint64_t index(std::size_t i) const { return convert(i, to_index); }
  float coef(std::size_t i) const { return convert(i, to_coef); }
  std::vector<std::uint64_t> index_list(std::size_t i) const { return convert(i, to_index_list); }
  std::vector<float> coef_list(std::size_t i) const { return convert(i, to_coef_list); }
  std::vector<std::vector<std::uint64_t>> index_table(std::size_t i) const {
    return convert(i, to_index_table);
  }
  std::vector<std::vector<float>> coef_table(std::size_t i) const {
    return convert(i, to_coef_table);
  }
  /// An argument of a kind of its own: convert_one(object), with a failure
  /// reported as this parameter's argument error.
  template <class Convert>
  auto as(std::size_t i, Convert&& convert_one) const {
    return convert(i, convert_one);
  }
  /// A Lin or Quad argument (Object is LinObject or QuadObject), held under a
  /// shared borrow for as long as the returned guard lives.
  template <class Object>
  SharedBorrow<Object> object(std::size_t i) const {
    return convert(i, [](PyObject* o) { return SharedBorrow<Object>(cast_object<Object>(o)); });
  }
  /// A sequence of Lin or Quad objects, each held under a shared borrow for
  /// as long as the returned vector lives.
  template <class Object>
  std::vector<SharedBorrow<Object>> object_list(std::size_t i) const {
    return convert(i, to_object_list<Object>);
  }

 private:
  template <class Convert>
  auto convert(std::size_t i, Convert&& convert_one) const {
    return convert_argument(signature_.names[i], convert_one, slots_[i]);
  }

  const Signature<N>& signature_;
  std::array<PyObject*, N> slots_{};
};

}  // namespace vf::py
