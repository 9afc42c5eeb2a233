#include "qubo/name_table.hpp"

#include <algorithm>
#include <utility>

#include "core/failure.hpp"
#include "core/invalid_input.hpp"
#include "core/memory_budget.hpp"

namespace vf {

NameTable NameTable::plain(std::vector<BinaryName> names, std::string table_name) {
  NameTable table;
  table.names_ = std::move(names);
  for (BinaryName& name : table.names_) name.second = 0;
  table.table_name_ = std::move(table_name);
  table.plain_ = true;
  return table;
}

NameTable NameTable::pairs(std::vector<BinaryName> names,
                           const std::vector<ShortEntry>& short_entries, std::string table_name) {
  NameTable table;
  table.names_ = std::move(names);
  if (!short_entries.empty()) {
    require_memory("reading the arguments", vector_bytes<std::uint8_t>(table.names_.size()));
    table.lengths_.assign(table.names_.size(), 2);
    for (const ShortEntry& entry : short_entries) at(table.lengths_, entry.b) = entry.numbers;
  }
  table.table_name_ = std::move(table_name);
  return table;
}

NameTable::NameTable(const Table& table) : names_(table.size()) {
  for (std::size_t b = 0; b < table.size(); ++b) {
    const auto& entry = table[b];
    if (entry.size() >= 2) {
      names_[b] = {entry[0], entry[1]};
      continue;
    }
    if (lengths_.empty()) lengths_.assign(table.size(), 2);
    lengths_[b] = static_cast<std::uint8_t>(entry.size());
  }
}

void NameTable::fail_unnamed(std::uint64_t b) const {
  const bool beyond = b >= names_.size();
  if (table_name_.empty()) {
    // What at() gives on the table, then on the entry's first two numbers.
    const auto where = SourceLocation::current();
    if (beyond) fail_index_out_of_bounds(names_.size(), b, where);
    fail_index_out_of_bounds(lengths_[b], lengths_[b], where);
  }
  std::string why;
  if (beyond) {
    why = "it has " + std::to_string(names_.size()) +
          (names_.size() == 1 ? " entry" : " entries");
  } else {
    const int n = lengths_.empty() ? 2 : lengths_[b];
    why = table_name_ + "[" + std::to_string(b) + "] holds " + std::to_string(n) +
          (n == 1 ? " number" : " numbers") + ", not two";
  }
  throw InvalidInput(table_name_ + " has no name for binary index " + std::to_string(b) + ": " +
                     why);
}

}  // namespace vf
