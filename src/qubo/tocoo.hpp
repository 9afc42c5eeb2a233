#pragma once
// Export of a form over binary indices as coordinate arrays: the entries of
// the dict export, named only by the names they use.

#include <cstdint>
#include <vector>

#include "core/quad.hpp"
#include "qubo/todict.hpp"

namespace vf {

/// The entries of gather_named_entries(qubo, names), in the same
/// order and with the same failures, but `names` holds only the names that
/// some entry uses (still ascending) and keys rank among those: the names
/// are exactly the variables of the form.
///
/// Fails with MemoryShortfall, naming `operation`, as gather_named_entries does.
///
/// With `diagonal`, the diagonal entries are taken out as in
/// gather_named_entries, and `diagonal` is beside the used names.
NamedEntries quad_tocoo(const Quad& qubo,
                        const NameTable& names,
                        const char* operation = "quad_tocoo",
                        std::vector<float>* diagonal = nullptr);

}  // namespace vf
