#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ragged.hpp"

namespace vf {

/// A sparse quadratic form kept by rows: the sum over r and j of
/// coef_list_list[r][j] * x[index_list[r]] * x[index_list_list[r][j]].
/// The two tables hold their rows flat (core/ragged.hpp), each with row
/// bounds of its own, so a form out of form (a table with more or fewer rows
/// than index_list, a coefficient row shorter than its column row) is held
/// as it was given.
///
/// Expected by the operations: index_list strictly ascending; one column
/// list and one coefficient list per row; within a row, columns strictly
/// ascending and as many coefficients as columns. Forms built by squares and
/// products hold each pair once, on the row of the smaller variable, with a
/// square term first in its row. Enforced: nothing; each operation states
/// what it does with contents out of form.
struct Quad {
  std::vector<std::uint64_t> index_list;
  Ragged<std::uint64_t> index_list_list;
  Ragged<float> coef_list_list;

  std::size_t rows() const noexcept { return index_list.size(); }
  /// Row r's columns and coefficients; r must be below each table's size.
  std::span<const std::uint64_t> columns(std::size_t r) const noexcept {
    return index_list_list[r];
  }
  std::span<const float> coefs(std::size_t r) const noexcept { return coef_list_list[r]; }

  /// Room for `rows` more rows holding `entries` more entries: after it,
  /// appending them allocates nothing.
  void reserve(std::size_t rows, std::size_t entries) {
    index_list.reserve(index_list.size() + rows);
    index_list_list.reserve(rows, entries);
    coef_list_list.reserve(rows, entries);
  }
  /// Gives back the room reserved past a small spare (shrink_spare_of).
  void shrink_spare() {
    shrink_spare_of(index_list);
    index_list_list.shrink_spare();
    coef_list_list.shrink_spare();
  }
  /// Appends an empty row of variable `index`; push_entry extends it.
  void open_row(std::uint64_t index) {
    index_list.push_back(index);
    index_list_list.open_row();
    coef_list_list.open_row();
  }
  void push_entry(std::uint64_t column, float coef) {
    index_list_list.push_back(column);
    coef_list_list.push_back(coef);
  }
  /// Appends a row of variable `index` with these entries.
  void push_row(std::uint64_t index, std::span<const std::uint64_t> columns,
                std::span<const float> coefs) {
    index_list.push_back(index);
    index_list_list.push_row(columns);
    coef_list_list.push_row(coefs);
  }
};

}  // namespace vf
