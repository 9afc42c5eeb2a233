#include "qubo/constraint_rows.hpp"

#include <string>

#include "core/invalid_input.hpp"

namespace vf {
namespace {

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void check_row_structure(const RowStructure& rows, std::size_t coef_count,
                         std::span<const PerRowArray> per_row) {
  const auto& indptr = rows.indptr;
  const std::size_t entries = rows.indices.size();
  if (indptr.empty())
    throw InvalidInput("indptr is empty: it holds one entry more than there are rows");
  if (coef_count != entries)
    throw InvalidInput("indices and coefs differ in length (" + std::to_string(entries) +
                       " and " + std::to_string(coef_count) + ")");
  const std::size_t n = rows.rows();
  for (const PerRowArray& array : per_row)
    if (array.size != n)
      throw InvalidInput(std::string(array.name) + " has " + count(array.size, "entry", "entries") +
                         " but indptr describes " + count(n, "row", "rows"));
  if (indptr[0] != 0)
    throw InvalidInput("indptr starts at " + std::to_string(indptr[0]) + ", not at 0");
  for (std::size_t i = 0; i < n; ++i)
    if (indptr[i + 1] < indptr[i])
      throw InvalidInput("indptr descends at position " + std::to_string(i + 1) + " (" +
                         std::to_string(indptr[i]) + ", then " + std::to_string(indptr[i + 1]) +
                         ")");
  if (indptr[n] != entries)
    throw InvalidInput("indptr ends at " + std::to_string(indptr[n]) +
                       ", not at len(indices) = " + std::to_string(entries));
  const std::uint64_t* index = rows.indices.data();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t p = rows.begin(i) + 1; p < rows.end(i); ++p)
      if (index[p] <= index[p - 1])
        throw InvalidInput("row " + std::to_string(i) +
                           ": indices do not strictly ascend at position " + std::to_string(p) +
                           " (" + std::to_string(index[p - 1]) + ", then " +
                           std::to_string(index[p]) + ")");
}

}  // namespace vf
