#pragma once
// A form built from coordinate lists: the inverse of the array export's
// layout.

#include <cstdint>
#include <limits>
#include <vector>

#include "core/memory_budget.hpp"
#include "core/need.hpp"
#include "core/quad.hpp"

namespace vf {

/// quad_fromcoo's sorted copy of `entries` coordinates, checked only when
/// the lists are out of order. Exact: up to 2^32 entries the sort moves
/// the coordinates themselves with their positions (24 bytes each); past
/// it, positions alone.
constexpr Need fromcoo_sort_need(std::uint64_t entries) {
  const std::uint64_t each =
      entries <= std::numeric_limits<std::uint32_t>::max() ? 24 : sizeof(std::size_t);
  return {Bytes::of(entries, each), Tightness::exact};
}

/// quad_fromcoo's form of `rows` rows holding `entries` entries, counted
/// from the sorted coordinates before it is allocated. Exact.
constexpr Need fromcoo_form_need(std::uint64_t rows, std::uint64_t entries) {
  return {quad_bytes(rows, entries), Tightness::exact};
}

/// The form with one entry per distinct (row, column) pair of the lists:
/// index_list the distinct rows ascending, each row's columns ascending,
/// and the coefficient of a pair the sum of its entries in list order (the
/// first taken as it stands, each later one added with single-precision
/// rounding). So the result is in form whatever the order of the lists.
/// Zeros are kept. The three lists must have one length; the caller checks.
///
/// Sized by fromcoo_sort_need when the lists are not already in order,
/// before the entries are sorted, and by fromcoo_form_need always before
/// the form is allocated (with the sorted entries already held); fails with MemoryShortfall when that
/// does not fit.
Quad quad_fromcoo(const std::vector<std::uint64_t>& rows, const std::vector<std::uint64_t>& cols,
                  const std::vector<float>& coefs);

}  // namespace vf
