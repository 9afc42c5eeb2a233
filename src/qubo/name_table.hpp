#pragma once
// The names of binary indices, read once into one flat array: binary index
// b is named by a pair of numbers (u, v) or, in a plain table, by one number
// u. The exports and the decoding look names up here by index.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vf {

/// The name of a binary index: a pair of numbers, or one number u held as
/// (u, 0) in a plain table, so that plain names order as their numbers.
struct BinaryName {
  std::uint64_t first;
  std::uint64_t second;
  friend auto operator<=>(const BinaryName&, const BinaryName&) = default;
};

class NameTable {
 public:
  using Table = std::vector<std::vector<std::uint64_t>>;

  /// One number per binary index: names[b].first names b (the second parts
  /// are set to 0). Failures of lookups name `table_name`.
  static NameTable plain(std::vector<BinaryName> names, std::string table_name);

  /// An entry of fewer than two numbers: its binary index and how many.
  struct ShortEntry {
    std::uint64_t b;
    std::uint8_t numbers;
  };

  /// names[b] names binary index b, except the short entries, which name
  /// nothing.
  static NameTable pairs(std::vector<BinaryName> names, const std::vector<ShortEntry>& short_entries,
                         std::string table_name);

  /// The table as quad_todict reads it: the first two numbers of each entry
  /// name it; looking up an index beyond the table, or one whose entry
  /// holds fewer than two numbers, fails as at() does on that entry (the
  /// index-out-of-range failure).
  explicit NameTable(const Table& table);

  std::size_t size() const { return names_.size(); }
  bool is_plain() const { return plain_; }
  bool named(std::uint64_t b) const {
    return b < names_.size() && (lengths_.empty() || lengths_[b] >= 2);
  }
  /// The name of b, which must be named.
  const BinaryName& operator[](std::uint64_t b) const { return names_[b]; }
  const std::vector<BinaryName>& names() const { return names_; }

  /// The failure of looking up b, which is not named: the index-out-of-
  /// range failure for a table of lists, else InvalidInput("<table> has no
  /// name for binary index <b>: ..."), saying why.
  [[noreturn]] void fail_unnamed(std::uint64_t b) const;

 private:
  NameTable() = default;

  std::vector<BinaryName> names_;
  std::vector<std::uint8_t> lengths_;  // empty when every entry holds a name
  std::string table_name_;             // empty for a table of lists
  bool plain_ = false;
};

}  // namespace vf
