#include "qubo/fromcoo.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "costs/costs.hpp"

namespace vf {
namespace {

struct Coordinate {
  std::uint64_t row;
  std::uint64_t col;
  float coef;
};

/// An entry with its position in the lists, sorted by value: comparing two
/// compares (row, column, position), so equal pairs keep list order.
struct Sortable {
  std::uint64_t row;
  std::uint64_t col;
  std::uint32_t position;
  float coef;
  bool operator<(const Sortable& other) const {
    if (row != other.row) return row < other.row;
    if (col != other.col) return col < other.col;
    return position < other.position;
  }
};

// Up to this many entries the sort moves the entries themselves (24 bytes
// each, read in sequence); past it, positions (8 bytes each).
constexpr std::uint64_t kSortableEntries = std::numeric_limits<std::uint32_t>::max();

static_assert(costs::fromcoo_sort(1).bytes.value() == sizeof(Sortable));

/// The form of `count` coordinates read in (row, column) order through
/// at(k), with its row and entry counts already known.
template <class At>
Quad build(std::size_t count, At at) {
  std::size_t form_rows = 0, form_entries = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k == 0 || at(k).row != at(k - 1).row) {
      ++form_rows;
      ++form_entries;
    } else if (at(k).col != at(k - 1).col) {
      ++form_entries;
    }
  }
  require_memory("quad_fromcoo", costs::fromcoo_form(form_rows, form_entries));

  Quad quad;
  quad.reserve(form_rows, form_entries);
  for (std::size_t k = 0; k < count; ++k) {
    const Coordinate entry = at(k);
    if (k == 0 || entry.row != at(k - 1).row) {
      quad.open_row(entry.row);
      quad.push_entry(entry.col, entry.coef);
    } else if (entry.col != at(k - 1).col) {
      quad.push_entry(entry.col, entry.coef);
    } else {
      quad.coef_list_list.back().back() += entry.coef;
    }
  }
  return quad;
}

}  // namespace

Quad quad_fromcoo(const std::vector<std::uint64_t>& rows, const std::vector<std::uint64_t>& cols,
                  const std::vector<float>& coefs) {
  const std::size_t count = rows.size();
  if (cols.size() != count || coefs.size() != count)
    throw std::invalid_argument("coordinate lists of different lengths");
  auto listed = [&](std::size_t p) { return Coordinate{rows[p], cols[p], coefs[p]}; };
  auto before = [&](std::size_t a, std::size_t b) {
    return rows[a] < rows[b] || (rows[a] == rows[b] && cols[a] < cols[b]);
  };

  // Lists already in form (an export's arrays, say) are read in place.
  bool in_order = true;
  for (std::size_t k = 1; k < count && in_order; ++k) in_order = before(k - 1, k);
  if (in_order) return build(count, listed);

  // The sorted entries are held while the form is built: counted in the
  // form's check too.
  require_memory("quad_fromcoo", costs::fromcoo_sort(count));
  if (count <= kSortableEntries) {
    std::vector<Sortable> sorted(count);
    for (std::size_t p = 0; p < count; ++p)
      sorted[p] = {rows[p], cols[p], static_cast<std::uint32_t>(p), coefs[p]};
    std::sort(sorted.begin(), sorted.end());
    return build(count, [&](std::size_t k) {
      return Coordinate{sorted[k].row, sorted[k].col, sorted[k].coef};
    });
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return before(a, b) || (!before(b, a) && a < b); });
  return build(count, [&](std::size_t k) { return listed(order[k]); });
}

}  // namespace vf
