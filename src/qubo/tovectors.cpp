/*
 * Takes the entries from quad_tocoo, which writes the diagonal straight into the result's linear,
 * and moves the other arrays across.
 */
#include "qubo/tovectors.hpp"

#include <utility>

#include "qubo/tocoo.hpp"

namespace vf {

NamedVectors quad_tovectors(const Quad& qubo,
                            const NameTable& names) {
  NamedVectors out;
  NamedEntries entries = quad_tocoo(qubo, names, "quad_tovectors", &out.linear);
  out.names = std::move(entries.names);
  out.keys = std::move(entries.keys);
  out.values = std::move(entries.values);
  return out;
}

}  // namespace vf
