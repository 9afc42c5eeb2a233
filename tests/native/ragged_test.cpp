// Native check of the flat tables that hold a Quad's rows: random sequences
// of every way to append and grow rows, against a table of vectors doing the
// same, with the buffers sized first, grown as they come, or both. A Quad's
// two tables keep row counts and row lengths of their own.
// Built and run by ctest with -DVELTRANEFUNC_NATIVE_TESTS=ON.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "checks.hpp"
#include "core/quad.hpp"
#include "core/ragged.hpp"

namespace {

using checks::check;
using Model = std::vector<std::vector<std::uint64_t>>;

bool same(const vf::Ragged<std::uint64_t>& table, const Model& model) {
  if (table.size() != model.size()) return false;
  std::size_t entries = 0;
  for (std::size_t r = 0; r < model.size(); ++r) {
    const auto row = table[r];
    if (table.row_size(r) != model[r].size() || !std::equal(row.begin(), row.end(),
                                                            model[r].begin(), model[r].end()))
      return false;
    if (table.offsets()[r] != entries) return false;
    entries += model[r].size();
  }
  return table.entries() == entries && table.values().size() == entries &&
         (model.empty() || table.offsets().back() == entries);
}

void random_sequences() {
  std::mt19937 rng(11);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 3000; ++round) {
    vf::Ragged<std::uint64_t> table;
    Model model;
    if (below(3) == 0) table.reserve(below(8), below(40));
    const std::size_t steps = below(12);
    for (std::size_t s = 0; s < steps; ++s) {
      const std::uint64_t v = below(1000);
      switch (below(model.empty() ? 4 : 9)) {
        case 0: {  // a whole row
          std::vector<std::uint64_t> row(below(6), v);
          table.push_row(row);
          model.push_back(row);
          break;
        }
        case 1:  // an empty row, maybe extended below
          table.open_row();
          model.emplace_back();
          break;
        case 2: {  // a row written in place
          const std::size_t n = below(5);
          auto row = table.add_row(n);
          for (std::size_t k = 0; k < n; ++k) row[k] = v + k;
          model.emplace_back();
          for (std::size_t k = 0; k < n; ++k) model.back().push_back(v + k);
          break;
        }
        case 3: {  // several rows at once, written in place
          const std::size_t count = below(4), first = table.size();
          table.add_rows(count, [&](std::size_t k) { return (k + v) % 4; });
          for (std::size_t k = 0; k < count; ++k) {
            model.emplace_back();
            for (std::size_t j = 0; j < (k + v) % 4; ++j) {
              table[first + k][j] = v + j;
              model.back().push_back(v + j);
            }
          }
          break;
        }
        case 7:  // room, growing geometrically
          table.reserve_more(below(4), below(20));
          break;
        case 4:  // the last row grows
          table.push_back(v);
          model.back().push_back(v);
          break;
        case 5: {  // the last row seen as a vector: resized, then pushed to
          auto last = table.new_row();
          const std::size_t n = below(4);
          last.resize(n);
          for (std::size_t k = 0; k < n; ++k) last.data()[k] = v * 2 + k;
          last.push_back(v);
          model.emplace_back();
          for (std::size_t k = 0; k < n; ++k) model.back().push_back(v * 2 + k);
          model.back().push_back(v);
          check(last.size() == n + 1, "the last row's size counts what it holds");
          break;
        }
        case 6: {  // the last row cut short
          const std::size_t keep = below(model.back().size() + 1);
          table.shrink_last_row(keep);
          model.back().resize(keep);
          break;
        }
        case 8:  // a row's items written through the table
          if (!model.back().empty()) {
            table.back()[0] = v;
            model.back()[0] = v;
          }
      }
      if (!same(table, model)) {
        check(false, "round " + std::to_string(round) + " step " + std::to_string(s) +
                         ": the table differs from its model");
        return;
      }
    }
    const vf::Ragged<std::uint64_t> copy = table;
    const auto shape = table.same_shape<float>();
    bool shaped = shape.size() == table.size() && shape.entries() == table.entries();
    for (std::size_t r = 0; r < table.size(); ++r) shaped = shaped && shape.row_size(r) == table.row_size(r);
    check(shaped, "same_shape keeps every row's length");
    check(copy == table && same(copy, model), "a copy holds the same rows");
  }
}

void equality() {
  const vf::Ragged<std::uint64_t> a{{1, 2}, {}, {3}};
  check(a == vf::Ragged<std::uint64_t>({{1, 2}, {}, {3}}), "equal rows are equal");
  // The same items cut into other rows, or one more empty row, differ.
  check(!(a == vf::Ragged<std::uint64_t>({{1}, {2}, {3}})), "rows cut elsewhere differ");
  check(!(a == vf::Ragged<std::uint64_t>({{1, 2}, {}, {3}, {}})), "a trailing empty row counts");
  check(vf::Ragged<std::uint64_t>{} == vf::Ragged<std::uint64_t>({}), "no rows either way");
}

void quad_tables_of_their_own() {
  // Three rows named, two column rows (the second longer than its
  // coefficients), four coefficient rows: held as given.
  vf::Quad q;
  q.index_list = {0, 1, 2};
  q.index_list_list = {{0, 1}, {1, 2, 3}};
  q.coef_list_list = {{1.0f, 2.0f}, {3.0f}, {}, {4.0f}};
  check(q.rows() == 3 && q.index_list_list.size() == 2 && q.coef_list_list.size() == 4,
        "each table keeps its own row count");
  check(q.columns(1).size() == 3 && q.coefs(1).size() == 1,
        "a row's columns and coefficients keep their own lengths");
  vf::Quad built;
  built.reserve(2, 3);
  built.open_row(5);
  built.push_entry(5, 1.5f);
  built.push_entry(7, -1.0f);
  const std::uint64_t cols[] = {6};
  const float coefs[] = {2.0f};
  built.push_row(6, cols, coefs);
  check(built.rows() == 2 && built.index_list == std::vector<std::uint64_t>{5, 6} &&
            built.index_list_list == vf::Ragged<std::uint64_t>({{5, 7}, {6}}) &&
            checks::same_bits(built.coefs(0), std::vector<float>{1.5f, -1.0f}) &&
            checks::same_bits(built.coefs(1), std::vector<float>{2.0f}),
        "rows appended in order");
  check(built.index_list_list.row_capacity() == 3 && built.index_list_list.value_capacity() == 3,
        "a form sized once holds its rows in the room it was given");
}

}  // namespace

int main() {
  random_sequences();
  equality();
  quad_tables_of_their_own();
  return checks::verdict();
}
