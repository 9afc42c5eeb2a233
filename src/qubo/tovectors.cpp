#include "qubo/tovectors.hpp"

#include <utility>

#include "qubo/tocoo.hpp"

namespace vf {

NamedVectors quad_tovectors(const Quad& qubo,
                            const std::vector<std::vector<std::uint64_t>>& binindex_index,
                            ExportCheck check) {
  NamedVectors out;
  NamedEntries entries = quad_tocoo(qubo, binindex_index, check, &out.linear);
  out.names = std::move(entries.names);
  out.keys = std::move(entries.keys);
  out.values = std::move(entries.values);
  return out;
}

}  // namespace vf
