#pragma once
// Checks that operands are in form, for the operations that take many of
// them at once and rely on it: index lists and row columns strictly
// ascending, one coefficient per index, one column list and one coefficient
// list per row. A failure is an OutOfForm naming the operand as
// list_name[k] (such as "lin_list[3]"), the row and the position.

#include <cstddef>
#include <string_view>

#include "core/lin.hpp"
#include "core/quad.hpp"

namespace vf {

void check_lin_form(const Lin& lin, std::string_view list_name, std::size_t k);
void check_quad_form(const Quad& quad, std::string_view list_name, std::size_t k);

/// The failure of check_quad_form for a form whose `table` has `have` rows
/// and index_list `want`, naming the form as the argument `name` ("qubo is
/// out of form: index_list_list has length 1, index_list length 2"): for
/// the operations that read rows in any order and need only the lists.
[[noreturn]] void fail_table_rows(std::string_view name, const char* table, std::size_t have,
                                  std::size_t want);

}  // namespace vf
