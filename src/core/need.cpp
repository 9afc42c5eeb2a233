#include "core/need.hpp"

namespace vf {

Bytes form_bytes(const Lin& lin) {
  return vector_bytes<std::uint64_t>(lin.index_list.size()) +
         vector_bytes<float>(lin.coef_list.size());
}

namespace {

/// A flat table as it stands: its row starts (none for a table never given
/// a row) and its items.
template <class T>
Bytes table_bytes(const Ragged<T>& table) {
  return vector_bytes<std::size_t>(table.offsets().size()) + vector_bytes<T>(table.entries());
}

}  // namespace

Bytes form_bytes(const Quad& quad) {
  return vector_bytes<std::uint64_t>(quad.index_list.size()) + table_bytes(quad.index_list_list) +
         table_bytes(quad.coef_list_list);
}

}  // namespace vf
