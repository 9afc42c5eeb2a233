#include "qubo/fromcoo.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/uninitialized.hpp"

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
// each, read in sequence: a packed key and a position in two arrays, twice,
// or else a Sortable); past it, positions (8 bytes each).
constexpr std::uint64_t kSortableEntries = std::numeric_limits<std::uint32_t>::max();

static_assert(fromcoo_sort_need(1).bytes.value() == sizeof(Sortable));

/// How many bits x takes (0 for 0).
unsigned bit_width(std::uint64_t x) { return x == 0 ? 0 : 64 - static_cast<unsigned>(__builtin_clzll(x)); }

/// Coordinates sorted by (row, column), equal pairs in list order, when both
/// fit one 64-bit key (row above column): keys and positions, sorted by a
/// stable radix sort of one byte a pass, leaving out the bytes in which all
/// keys agree. Its four arrays take 24 bytes an entry, as Sortable does.
class PackedOrder {
 public:
  /// Nothing unless the rows and columns pack into 64 bits.
  static std::optional<PackedOrder> of(const std::vector<std::uint64_t>& rows,
                                       const std::vector<std::uint64_t>& cols) {
    std::uint64_t high_row = 0, high_col = 0;
    for (std::size_t p = 0; p < rows.size(); ++p) {
      high_row |= rows[p];
      high_col |= cols[p];
    }
    const unsigned row_bits = bit_width(high_row), col_bits = bit_width(high_col);
    if (row_bits + col_bits > 64) return std::nullopt;
    return PackedOrder(rows, cols, col_bits);
  }

  Coordinate at(std::size_t k, const std::vector<float>& coefs) const {
    const std::uint64_t key = keys_[k];
    const std::uint64_t row = col_bits_ == 64 ? 0 : key >> col_bits_;
    return {row, key & col_mask_, coefs[positions_[k]]};
  }

 private:
  PackedOrder(const std::vector<std::uint64_t>& rows, const std::vector<std::uint64_t>& cols,
              unsigned col_bits)
      : col_bits_(col_bits), col_mask_(col_bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << col_bits) - 1) {
    const std::size_t n = rows.size();
    keys_.resize(n);
    positions_.resize(n);
    UninitializedVector<std::uint64_t> keys_to(n);
    UninitializedVector<std::uint32_t> positions_to(n);
    // Every byte's counts in one read of the keys.
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (std::size_t p = 0; p < n; ++p) {
      const std::uint64_t key = col_bits == 64 ? cols[p] : rows[p] << col_bits | cols[p];
      keys_[p] = key;
      positions_[p] = static_cast<std::uint32_t>(p);
      for (unsigned b = 0; b < 8; ++b) ++counts[b][(key >> (8 * b)) & 0xFF];
    }
    for (unsigned b = 0; b < 8; ++b) {
      auto& count = counts[b];
      if (std::find(count.begin(), count.end(), n) != count.end()) continue;  // one value
      std::size_t start = 0;
      for (std::size_t& c : count) start += std::exchange(c, start);
      for (std::size_t p = 0; p < n; ++p) {
        const std::size_t to = count[(keys_[p] >> (8 * b)) & 0xFF]++;
        keys_to[to] = keys_[p];
        positions_to[to] = positions_[p];
      }
      keys_.swap(keys_to);
      positions_.swap(positions_to);
    }
  }

  unsigned col_bits_;
  std::uint64_t col_mask_;
  UninitializedVector<std::uint64_t> keys_;
  UninitializedVector<std::uint32_t> positions_;
};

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
  require_memory("quad_fromcoo", fromcoo_form_need(form_rows, form_entries));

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
  require_memory("quad_fromcoo", fromcoo_sort_need(count));
  if (count <= kSortableEntries) {
    if (const auto order = PackedOrder::of(rows, cols))
      return build(count, [&](std::size_t k) { return order->at(k, coefs); });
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
