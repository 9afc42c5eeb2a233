/*
 * Checks linear and quadratic forms against the rules that the many-operand sums rely on, and
 * throws OutOfForm at the first breach. A check goes from the outer lists inwards: the order of
 * the indices, then the list lengths, then, for a quadratic form, its rows in turn. The message
 * text is built only once a check has failed, so a form that passes costs no strings.
 */
#include "arith/form_check.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/out_of_form.hpp"

namespace vf {
namespace {

// The operand being checked: its caller's list item list_name[k], or the
// argument list_name when it has no k.
struct Operand {
  // Borrowed: the text must outlive the check, which copies it only to build a message.
  std::string_view list_name;
  std::optional<std::size_t> k;
};

[[noreturn]] void fail(const Operand& operand, const std::string& what) {
  std::string name(operand.list_name);
  if (operand.k) name += "[" + std::to_string(*operand.k) + "]";
  throw OutOfForm(name + " is out of form: " + what);
}

std::string row_prefix(std::size_t row) { return "row " + std::to_string(row) + ": "; }

std::string item_name(const char* list, std::size_t row) {
  return std::string(list) + "[" + std::to_string(row) + "]";
}

// The first position whose index is not above the one before it, or
// indices.size() when they are strictly ascending.
std::size_t first_not_ascending(std::span<const std::uint64_t> indices) {
  // Starts at 1, as the first index has none before it, so empty and one-item lists pass. For {3,
  // 5, 5} the result is 2: an equal index breaks the order just as a smaller one does.
  for (std::size_t k = 1; k < indices.size(); ++k)
    if (indices[k] <= indices[k - 1]) return k;
  return indices.size();
}

std::string not_ascending(const std::string& list, std::size_t position) {
  return list + " is not strictly ascending at position " + std::to_string(position);
}

std::string lengths(const std::string& list, std::size_t have, const std::string& other,
                    std::size_t want) {
  return list + " has length " + std::to_string(have) + ", " + other + " length " +
         std::to_string(want);
}

}  // namespace

void check_lin_form(const Lin& lin, std::string_view list_name, std::size_t k) {
  const Operand operand{list_name, k};
  const std::size_t n = lin.index_list.size();
  // A breach lies below n, so p == n can only mean that the whole list ascends.
  if (const std::size_t p = first_not_ascending(lin.index_list); p != n)
    fail(operand, not_ascending("index_list", p));
  if (lin.coef_list.size() != n)
    fail(operand, lengths("coef_list", lin.coef_list.size(), "index_list", n));
}

void check_quad_form(const Quad& quad, std::string_view list_name, std::size_t k) {
  const Operand operand{list_name, k};
  const std::size_t n = quad.index_list.size();
  if (const std::size_t p = first_not_ascending(quad.index_list); p != n)
    fail(operand, not_ascending("index_list", p));
  // Both row counts must be settled before the loop below, which reads row r of each table for
  // every r below n.
  if (quad.index_list_list.size() != n)
    fail(operand, lengths("index_list_list", quad.index_list_list.size(), "index_list", n));
  if (quad.coef_list_list.size() != n)
    fail(operand, lengths("coef_list_list", quad.coef_list_list.size(), "index_list", n));
  for (std::size_t r = 0; r < n; ++r) {
    const auto cols = quad.columns(r);
    if (const std::size_t p = first_not_ascending(cols); p != cols.size())
      fail(operand, row_prefix(r) + not_ascending(item_name("index_list_list", r), p));
    // Comes after the order check, so a row that breaks both rules is reported for its columns.
    if (quad.coef_list_list.row_size(r) != cols.size())
      fail(operand, row_prefix(r) + lengths(item_name("coef_list_list", r), quad.coef_list_list.row_size(r),
                                        item_name("index_list_list", r), cols.size()));
  }
}

void fail_table_rows(std::string_view name, const char* table, std::size_t have,
                     std::size_t want) {
  // With no k, the name stands in the message without brackets after it.
  fail({name, std::nullopt}, lengths(table, have, "index_list", want));
}

}  // namespace vf
