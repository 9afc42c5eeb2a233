#include "core/need.hpp"

namespace vf {

Bytes form_bytes(const Lin& lin) {
  return vector_bytes<std::uint64_t>(lin.index_list.size()) +
         vector_bytes<float>(lin.coef_list.size());
}

Bytes form_bytes(const Quad& quad) {
  return vector_bytes<std::uint64_t>(quad.index_list.size()) +
         rows_bytes<std::uint64_t>(quad.index_list_list.size(), entry_count(quad.index_list_list)) +
         rows_bytes<float>(quad.coef_list_list.size(), entry_count(quad.coef_list_list));
}

}  // namespace vf
