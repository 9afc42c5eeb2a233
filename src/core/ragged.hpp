#pragma once
// A table of rows of varying length kept in two flat buffers: every row's
// items one after another, and where each row starts. Building a table of
// any number of rows takes two allocations when it is sized first.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "core/huge_pages.hpp"
#include "core/uninitialized.hpp"

namespace vf {

/// Gives back a buffer's room past an eighth more than it holds: a buffer
/// sized by a bound keeps no more than a small spare once filled.
template <class Buffer>
void shrink_spare_of(Buffer& buffer) {
  if (buffer.capacity() - buffer.size() > buffer.size() / 8) buffer.shrink_to_fit();
}

template <class T>
class Ragged {
 public:
  Ragged() = default;
  /// A table holding `rows` as they stand (tests and small constants).
  Ragged(std::initializer_list<std::initializer_list<T>> rows) {
    for (const auto& row : rows) push_row(std::span<const T>(row.begin(), row.size()));
  }

  /// Rows, and items in all.
  std::size_t size() const noexcept { return offsets_.empty() ? 0 : offsets_.size() - 1; }
  bool empty() const noexcept { return size() == 0; }
  std::size_t entries() const noexcept { return values_.size(); }

  std::span<const T> operator[](std::size_t r) const noexcept {
    return {values_.data() + offsets_[r], offsets_[r + 1] - offsets_[r]};
  }
  std::span<T> operator[](std::size_t r) noexcept {
    return {values_.data() + offsets_[r], offsets_[r + 1] - offsets_[r]};
  }
  std::size_t row_size(std::size_t r) const noexcept { return offsets_[r + 1] - offsets_[r]; }
  std::span<const T> back() const noexcept { return (*this)[size() - 1]; }
  std::span<T> back() noexcept { return (*this)[size() - 1]; }

  /// Every item, row after row, and where row r starts among them
  /// (offsets()[r]; size() + 1 of them, or none for a table never given a row).
  std::span<const T> values() const noexcept { return values_; }
  std::span<T> values() noexcept { return values_; }
  std::span<const std::size_t> offsets() const noexcept { return offsets_; }

  /// Room for `rows` more rows holding `items` more items. A table's first
  /// large buffer is backed by huge pages where the system offers them: a
  /// form of millions of entries is otherwise faulted in page by page on
  /// every call that builds one.
  void reserve(std::size_t rows, std::size_t items) {
    offsets_.reserve(size() + rows + 1);
    const bool fresh = values_.capacity() == 0;
    values_.reserve(values_.size() + items);
    if (fresh) platform::advise_huge_pages(values_.data(), values_.capacity() * sizeof(T));
  }
  /// reserve for a table that keeps growing: each buffer that must grow
  /// grows at least twofold, so appending row after row stays linear.
  void reserve_more(std::size_t rows, std::size_t items) {
    const std::size_t row_need = size() + rows + 1, item_need = values_.size() + items;
    if (row_need > offsets_.capacity())
      offsets_.reserve(std::max(row_need, 2 * offsets_.capacity()));
    if (item_need > values_.capacity())
      values_.reserve(std::max(item_need, 2 * values_.capacity()));
  }
  /// Buffers as they are allocated, in items.
  std::size_t row_capacity() const noexcept { return offsets_.capacity(); }
  std::size_t value_capacity() const noexcept { return values_.capacity(); }

  /// Appends an empty row; push_back then extends it.
  void open_row() {
    if (offsets_.empty()) offsets_.push_back(0);
    offsets_.push_back(values_.size());
  }
  /// Appends `value` to the last row.
  void push_back(T value) {
    values_.push_back(value);
    ++offsets_.back();
  }
  /// Appends a row holding `row`.
  void push_row(std::span<const T> row) {
    open_row();
    values_.insert(values_.end(), row.begin(), row.end());
    offsets_.back() = values_.size();
  }
  /// Appends a row of `count` items left unwritten, for the caller to fill.
  std::span<T> add_row(std::size_t count) {
    open_row();
    values_.resize(values_.size() + count);
    offsets_.back() = values_.size();
    return back();
  }
  /// Appends `count` rows, row k holding length(k) items left unwritten,
  /// for the caller to fill through operator[]: one resize for them all.
  template <class RowLength>
  void add_rows(std::size_t count, RowLength length) {
    if (count == 0) return;  // as add_row never called: no row starts at all
    if (offsets_.empty()) offsets_.push_back(0);
    std::size_t end = values_.size();
    for (std::size_t k = 0; k < count; ++k) offsets_.push_back(end += length(k));
    values_.resize(end);
  }
  /// Drops the last row's items from position `count` on.
  void shrink_last_row(std::size_t count) {
    values_.resize(offsets_[size() - 1] + count);
    offsets_.back() = values_.size();
  }
  /// The last row seen as a vector of its own, for code written against
  /// one (push_back, resize, data): it grows the table's last row.
  class LastRow {
   public:
    explicit LastRow(Ragged& table) : table_(table), begin_(table.offsets_[table.size() - 1]) {}
    std::size_t size() const noexcept { return table_.values_.size() - begin_; }
    T* data() noexcept { return table_.values_.data() + begin_; }
    void reserve(std::size_t n) { table_.values_.reserve(begin_ + n); }
    void resize(std::size_t n) {
      table_.values_.resize(begin_ + n);
      table_.offsets_.back() = table_.values_.size();
    }
    void push_back(T value) { table_.push_back(value); }

   private:
    Ragged& table_;
    std::size_t begin_;
  };
  /// Appends an empty row and returns it as a LastRow.
  LastRow new_row() {
    open_row();
    return LastRow(*this);
  }
  /// A table of the same rows as this one, its items left unwritten.
  template <class U>
  Ragged<U> same_shape() const {
    Ragged<U> out;
    out.offsets_ = offsets_;
    out.values_.resize(values_.size());
    return out;
  }

  /// Gives back the room that neither buffer uses.
  void shrink_to_fit() {
    offsets_.shrink_to_fit();
    values_.shrink_to_fit();
  }
  /// shrink_spare_of each buffer.
  void shrink_spare() {
    shrink_spare_of(offsets_);
    shrink_spare_of(values_);
  }
  void clear() noexcept {
    offsets_.clear();
    values_.clear();
  }

  /// Equal rows, item by item (the bits of floats are not compared).
  friend bool operator==(const Ragged& x, const Ragged& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t r = 0; r < x.size(); ++r)
      if (!std::equal(x[r].begin(), x[r].end(), y[r].begin(), y[r].end())) return false;
    return true;
  }

 private:
  template <class U>
  friend class Ragged;
  std::vector<std::size_t> offsets_;
  UninitializedVector<T> values_;
};

}  // namespace vf
