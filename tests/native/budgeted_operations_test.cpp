// Every native operation against an injected memory figure: one byte below
// the need it reports gives MemoryShortfall without allocating the result,
// the need itself gives the right result, and the need bounds what the call
// really holds at its peak; a need stated as exact is also reached, give or
// take the allocator's rounding. Allocations are counted by replacing the
// global operator new of this test binary.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <tuple>

#include "arith/add_lin.hpp"
#include "arith/add_lin_list.hpp"
#include "arith/add_quad.hpp"
#include "arith/add_quad_list.hpp"
#include "arith/scale.hpp"
#include "checks.hpp"
#include "core/memory_budget.hpp"
#include "core/need.hpp"
#include "platform/memory.hpp"
#include "products/prod_lin.hpp"
#include "products/square.hpp"
#include "products/square_parallel.hpp"
#include "qubo/obj_bin.hpp"
#include "qubo/decode_bin.hpp"
#include "qubo/expand_bin.hpp"
#include "qubo/penalty_eq.hpp"
#include "qubo/fromcoo.hpp"
#include "qubo/layout_bin.hpp"
#include "qubo/tocoo.hpp"
#include "qubo/todense.hpp"
#include "qubo/todict.hpp"
#include "qubo/tovectors.hpp"

namespace {

std::atomic<std::uint64_t> allocated{0};  // bytes handed out, ever
std::atomic<std::uint64_t> live{0};
std::atomic<std::uint64_t> peak{0};

/// What glibc's malloc holds for the block at p: its usable size, rounded as
/// glibc rounds a request (a size word, 16-byte chunks, 32 at least). Under
/// the sanitizers, and with allocators that report the size asked for
/// (Windows'), the usable size is that size, which would make every exact
/// need look too large; with glibc this changes nothing.
std::uint64_t block_bytes(void* p) {
  const std::uint64_t asked = vf::platform::block_usable_size(p);
  return std::max<std::uint64_t>(32, (asked + 8 + 15) & ~std::uint64_t{15}) - 8;
}

void* counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::uint64_t usable = block_bytes(p);
  allocated += usable;
  const std::uint64_t now = live += usable;
  for (std::uint64_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return p;
}

void released(void* p) noexcept {
  if (p == nullptr) return;
  live -= block_bytes(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, std::size_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t) noexcept { released(p); }
// The sanitizers' runtime answers the nothrow forms itself unless they are
// replaced too, and their blocks would then come back through released().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { released(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { released(p); }

namespace {

using checks::check;

// The shortfall's message and its strings, and nothing else.
constexpr std::uint64_t kMessageAllowance = 1024;
// Fixed costs of a call that do not grow with the result: thread states,
// channels, the pool's tasks.
constexpr std::uint64_t kFixedAllowance = 64 << 10;
// How far below an exact need the measured peak may stay: the allocator
// rounds each block up to 16 bytes where the need counts 16 more per row.
constexpr std::uint64_t kExactShare = 8;  // within 1/8 of the need

/// The need a call reports: what its shortfall says at a figure of 0 bytes.
std::optional<std::uint64_t> reported_need(const std::function<void()>& call) {
  vf::set_available_memory_for_testing(0);
  try {
    call();
  } catch (const vf::MemoryShortfall& shortfall) {
    const std::string text = shortfall.what();
    const std::size_t at = text.find("needs ");
    if (at != std::string::npos) return std::stoull(text.substr(at + 6));
  } catch (...) {
  }
  return std::nullopt;
}

/// Runs the checks on one operation; `same` compares a result with the one
/// computed without a budget, `tightness` is what the operation's need says
/// of itself.
template <class Result, class Same>
void check_operation(const std::string& name, vf::Tightness tightness,
                     std::function<Result()> op, Same same, std::uint64_t input_allowance = 0) {
  vf::set_available_memory_for_testing(std::nullopt);  // small: not measured
  const Result expected = op();
  const std::optional<std::uint64_t> need = reported_need([&] { op(); });
  check(need.has_value(), name + ": a figure of 0 bytes gives a shortfall with the need");
  if (!need) return;

  vf::set_available_memory_for_testing(*need - 1);
  const std::uint64_t before = allocated;
  bool short_of_memory = false;
  try {
    op();
  } catch (const vf::MemoryShortfall& shortfall) {
    short_of_memory = std::string(shortfall.what()).starts_with(name + ": the result needs ");
  }
  check(short_of_memory, name + ": one byte below the need gives its shortfall");
  const std::uint64_t spent = allocated - before;  // before the message below is built
  check(spent <= kMessageAllowance + input_allowance,
        name + ": nothing is allocated before the shortfall (" + std::to_string(spent) +
            " bytes were)");

  vf::set_available_memory_for_testing(*need);
  const std::uint64_t base = live;
  peak = base;
  bool fits = false;
  try {
    fits = same(op(), expected);
  } catch (...) {
  }
  check(fits, name + ": the need itself fits and gives the same result");
  const std::uint64_t held = peak - base;
  check(held <= *need + kFixedAllowance, name + ": the call held " + std::to_string(held) +
                                             " bytes at its peak, above its need " +
                                             std::to_string(*need));
  if (tightness == vf::Tightness::exact)
    check(held >= *need - *need / kExactShare,
          name + ": the call held " + std::to_string(held) + " bytes at its peak, well below " +
              "its exact need " + std::to_string(*need));
  vf::set_available_memory_for_testing(std::nullopt);
}

bool same_lin(const vf::Lin& x, const vf::Lin& y) {
  return x.index_list == y.index_list && checks::same_bits(x.coef_list, y.coef_list);
}

bool same_quad(const vf::Quad& x, const vf::Quad& y) { return checks::same_bits(x, y); }

bool same_entries(const vf::NamedEntries& x, const vf::NamedEntries& y) {
  return x.names == y.names && x.keys == y.keys && checks::same_bits(x.values, y.values);
}

bool same_floats(const std::vector<float>& x, const std::vector<float>& y) {
  return checks::same_bits(x, y);
}

bool same_rows(const std::vector<std::vector<float>>& x, const std::vector<std::vector<float>>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t r = 0; r < x.size(); ++r)
    if (!checks::same_bits(x[r], y[r])) return false;
  return true;
}

vf::Lin spaced_lin(std::size_t n, std::uint64_t first, std::uint64_t step) {
  vf::Lin lin;
  for (std::size_t i = 0; i < n; ++i) {
    lin.index_list.push_back(first + i * step);
    lin.coef_list.push_back(0.25f * static_cast<float>(i % 7) - 0.5f);
  }
  return lin;
}

}  // namespace

int main() {
  const vf::Lin lin = spaced_lin(1000, 0, 2);
  const vf::Lin odd = spaced_lin(900, 1, 2);   // interleaved with lin
  const vf::Lin every = spaced_lin(700, 0, 1); // shares half of lin's rows
  const vf::Quad square = vf::pow_lin(lin);
  const vf::Quad other = vf::pow_lin(odd);

  using vf::Tightness;
  const Tightness square_tightness = vf::square_need(lin.index_list.size()).tightness;
  check_operation<vf::Quad>("pow_lin", square_tightness, [&] { return vf::pow_lin(lin); },
                            same_quad);
  check_operation<vf::Quad>("pow_cond_bin", square_tightness,
                            [&] { return vf::pow_cond_bin(lin, 0.75f); }, same_quad);
  for (long processors : {8L, 32L})
    check_operation<vf::Quad>(
        "pow_lin_parallel", vf::square_parallel_need(lin.index_list.size(), 0).tightness,
        [&] { return vf::pow_lin_parallel(lin, processors); }, same_quad);
  // The two plans of cursors are the input's size and come before the check.
  for (const vf::Lin* b : {&odd, &every})
    check_operation<vf::Quad>("prod_lin", Tightness::exact,
                              [&] { return vf::prod_lin(lin, *b); }, same_quad,
                              16 * (lin.index_list.size() + b->index_list.size()));
  check_operation<vf::Lin>("times_lin", vf::times_lin_need(lin).tightness,
                           [&] { return vf::times_lin(1.5f, lin); }, same_lin);
  check_operation<vf::Quad>("times_quad", vf::times_quad_need(square).tightness,
                            [&] { return vf::times_quad(1.5f, square); }, same_quad);
  const Tightness add_lin_tightness = vf::add_lin_need(lin, every).tightness;
  check_operation<vf::Lin>("add_lin", add_lin_tightness,
                           [&] { return vf::add_lin(lin, every, 1.0f, -2.0f); }, same_lin);
  check_operation<vf::Lin>("add_lin", add_lin_tightness,
                           [&] { return vf::add_lin(lin, every, 0.0f, -2.0f); }, same_lin);
  check_operation<vf::Quad>("add_quad", vf::add_quad_need(square, other).tightness,
                            [&] { return vf::add_quad(square, other, 1.0f, 3.0f); }, same_quad);
  // Sums of many forms: two lists share a merge, three or more take the heap.
  const std::vector<const vf::Lin*> lins{&lin, &every, &odd, &lin};
  check_operation<vf::Lin>(
      "add_lin_list", Tightness::bound, [&] { return vf::add_lin_list(lins, {{1.0f, -2.0f, 0.0f, 3.0f}}, "l"); },
      same_lin);
  check_operation<vf::Lin>(
      "add_lin_list", Tightness::bound, [&] { return vf::add_lin_list(lins, {{1.0f, 0.0f, 0.0f, 3.0f}}, "l"); },
      same_lin);
  const std::vector<const vf::Quad*> quads{&square, &other, &square, &other};
  check_operation<vf::Quad>(
      "add_quad_list", Tightness::bound,
      [&] { return vf::add_quad_list(quads, {{1.0f, 3.0f, -1.0f, 0.5f}}, "q"); }, same_quad);
  // As their entry points call them: the stated need checked, then the copy.
  check_operation<std::vector<float>>(
      "times_coef_list", Tightness::exact,
      [&] {
        vf::require_memory("times_coef_list", vf::times_coef_list_need(lin.coef_list.size()));
        return vf::times_coef_list(2.0f, lin.coef_list);
      },
      same_floats);
  std::vector<std::vector<float>> square_rows;
  for (std::size_t r = 0; r < square.coef_list_list.size(); ++r)
    square_rows.emplace_back(square.coefs(r).begin(), square.coefs(r).end());
  check_operation<std::vector<std::vector<float>>>(
      "times_coef_list_list", Tightness::exact,
      [&] {
        vf::require_memory("times_coef_list_list", vf::times_coef_list_list_need(square_rows));
        return vf::times_coef_list_list(2.0f, square_rows);
      },
      same_rows);
  const vf::Quad small = vf::pow_lin(spaced_lin(300, 0, 1));
  check_operation<std::vector<float>>(
      "todense", vf::todense_need(small.index_list.size()).tightness,
      [&] { return vf::todense(small); }, same_floats);
  // Coordinates in order are read in place; out of order they are sorted
  // first (here into 30 rows, so that the form's own check, made with the
  // sort held, stays below the sort's).
  const std::vector<std::uint64_t> coo_rows{0, 0, 1, 3, 3, 3}, coo_cols{0, 2, 1, 0, 3, 4};
  const std::vector<float> coo_coefs{1.0f, -2.0f, 0.5f, 4.0f, 1.5f, -1.5f};
  check_operation<vf::Quad>("quad_fromcoo", Tightness::exact,
                            [&] { return vf::quad_fromcoo(coo_rows, coo_cols, coo_coefs); },
                            same_quad);
  std::vector<std::uint64_t> many_rows, many_cols;
  std::vector<float> many_coefs;
  for (std::uint64_t k = 0; k < 3000; ++k) {
    many_rows.push_back((2999 - k) / 100);
    many_cols.push_back(k % 100);
    many_coefs.push_back(static_cast<float>(k % 9) - 4.0f);
  }
  check_operation<vf::Quad>("quad_fromcoo", Tightness::bound,
                            [&] { return vf::quad_fromcoo(many_rows, many_cols, many_coefs); },
                            same_quad);
  const std::vector<long double> lower{-3, 0, 5, -100}, upper{100, 0, 900, 4000};
  check_operation<vf::BinaryLayout>(
      "layout_bin", vf::layout_bin_need(4, 0).tightness,
      [&] { return vf::layout_bin(lower, upper); },
      [](const vf::BinaryLayout& x, const vf::BinaryLayout& y) {
        return x.index_binindptr == y.index_binindptr && same_rows(x.variable_A, y.variable_A) &&
               same_rows(x.variable_range, y.variable_range);
      });

  // The expansion of a dense objective over 40 variables of 12 digits each.
  std::vector<std::uint64_t> binindptr;
  std::vector<std::vector<float>> variable_A, variable_range;
  std::vector<std::vector<std::uint64_t>> binindex_index;
  for (std::uint64_t v = 0; v < 40; ++v) {
    binindptr.push_back(12 * v);
    variable_A.emplace_back();
    for (int d = 0; d < 12; ++d) {
      variable_A.back().push_back(static_cast<float>(1 << d));
      binindex_index.push_back({v, static_cast<std::uint64_t>(d)});
    }
    variable_range.push_back({-3.0f, 100.0f});
  }
  const vf::Lin objective_lin = spaced_lin(40, 0, 1);
  const vf::Quad objective = vf::pow_lin(objective_lin);
  check_operation<vf::Quad>("obj_bin", Tightness::bound,
                            [&] {
                              return vf::obj_bin(objective, objective_lin, binindptr, variable_A,
                                                 variable_range);
                            },
                            same_quad);
  const vf::Quad qubo =
      vf::obj_bin(objective, objective_lin, binindptr, variable_A, variable_range);
  const vf::NameTable names(binindex_index);
  check_operation<vf::NamedEntries>(
      "quad_todict", Tightness::bound,
      [&] { return vf::gather_named_entries(qubo, names); }, same_entries);
  // Rows out of ascending order take the export's sort, which the bound covers too.
  vf::Quad reversed = qubo;
  for (std::size_t r = 0; r < reversed.index_list_list.size(); ++r)
    std::reverse(reversed.index_list_list[r].begin(), reversed.index_list_list[r].end());
  check_operation<vf::NamedEntries>(
      "quad_todict", Tightness::bound,
      [&] { return vf::gather_named_entries(reversed, names); }, same_entries);
  for (const vf::Quad* form : {&qubo, static_cast<const vf::Quad*>(&reversed)}) {
    check_operation<vf::NamedEntries>(
        "quad_tocoo", Tightness::bound, [&] { return vf::quad_tocoo(*form, names); },
        same_entries);
    check_operation<vf::NamedVectors>(
        "quad_tovectors", Tightness::bound,
        [&] { return vf::quad_tovectors(*form, names); },
        [](const vf::NamedVectors& x, const vf::NamedVectors& y) {
          return x.names == y.names && x.keys == y.keys && checks::same_bits(x.values, y.values) &&
                 checks::same_bits(x.linear, y.linear);
        });
  }

  // Samples of every digit of the expansion, decoded back to its variables.
  const std::size_t sample_rows = 2000, digits = binindex_index.size();
  std::vector<std::int8_t> bits(sample_rows * digits);
  for (std::size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<std::int8_t>(k % 3 == 1);
  const vf::SampleMatrix samples{reinterpret_cast<const std::byte*>(bits.data()),
                                 sample_rows,
                                 digits,
                                 static_cast<std::ptrdiff_t>(digits),
                                 1,
                                 1,
                                 vf::SampleKind::kSigned};
  vf::ColumnLabels labels;
  for (const auto& name : binindex_index) labels.names.push_back({name[0], name[1]});
  check_operation<vf::DecodedValues>(
      "decode_bin", vf::decode_bin_need(sample_rows, labels.names.size(), binindptr.size(), digits)
                        .tightness,
      [&] {
        return vf::decode_bin(samples, labels, names, binindptr, variable_A,
                              variable_range);
      },
      [](const vf::DecodedValues& x, const vf::DecodedValues& y) {
        return x.rows == y.rows && x.columns == y.columns && x.values == y.values;
      });

  // Constraint rows: sparse ones, each form row summed from a few rows, and
  // dense ones, enough work to be built in blocks on the pool. Small
  // integer coefficients make some sums cancel.
  for (const auto& [rows, variables, step] :
       {std::tuple<std::size_t, std::size_t, std::size_t>{40, 200, 3}, {24, 400, 1}}) {
    std::vector<std::uint64_t> indptr{0}, indices;
    std::vector<float> coefs, rhs, weights;
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t v = i % step; v < variables; v += step) {
        indices.push_back(v);
        coefs.push_back(static_cast<float>(static_cast<int>((v * 7 + i * 3) % 5) - 2));
      }
      indptr.push_back(indices.size());
      rhs.push_back(static_cast<float>(i % 4));
      weights.push_back(i % 3 == 0 ? -1.0f : 1.5f);
    }
    const vf::EqualityRows equalities{{indptr, indices}, coefs, rhs, weights};
    // The plan of the rows is the input's size and comes before the check.
    check_operation<vf::Penalty>(
        "penalty_eq", Tightness::bound, [&] { return vf::penalty_eq(equalities); },
        [](const vf::Penalty& x, const vf::Penalty& y) {
          return same_quad(x.form, y.form) && x.constant == y.constant;
        },
        48 * indices.size() + 128 * rows + 4096);

    std::vector<std::uint64_t> runs;
    std::vector<std::vector<float>> weights_of, offsets;
    for (std::size_t v = 0; v < variables; ++v) {
      runs.push_back(5 * v);
      weights_of.push_back({1.0f, 2.0f, 4.0f, 8.0f, 3.0f});
      offsets.push_back({static_cast<float>(v % 9) - 4.0f});
    }
    check_operation<vf::ExpandedRows>(
        "expand_bin", Tightness::exact,
        [&] { return vf::expand_bin({{indptr, indices}, coefs, runs, weights_of, offsets}); },
        [](const vf::ExpandedRows& x, const vf::ExpandedRows& y) {
          return x.indptr == y.indptr && x.indices == y.indices &&
                 checks::same_bits(x.coefs, y.coefs) && x.offsets == y.offsets;
        });
  }

  // Each export reports the need that the cost model states for it, which
  // is what the binding layer checks with its objects added.
  const auto need_of = [](const std::function<void()>& call) {
    return reported_need(call).value_or(0);
  };
  const std::uint64_t n = small.index_list.size();
  check(need_of([&] { vf::todense(small); }) == vf::todense_need(n).bytes.value(),
        "todense reports the stated need of its size");
  std::uint64_t entries = 0;
  for (std::size_t r = 0; r < qubo.coef_list_list.size(); ++r) entries += qubo.coefs(r).size();
  const auto shape = vf::export_shape(qubo, binindex_index.size());
  check(shape.entries == entries && shape.rows == qubo.index_list.size(),
        "an export's shape counts every entry and row of the form");
  // What a caller builds from the result joins the same single check.
  check(need_of([&] { vf::todense(small, vf::Bytes{1000}); }) ==
            vf::todense_need(n).bytes.value() + 1000,
        "todense adds its caller's objects to its one check");
  const auto thousand = [](const vf::ExportShape&) { return vf::Bytes{1000}; };
  check(need_of([&] { vf::quad_tovectors(qubo, names, {"quad_tovectors", thousand}); }) ==
            vf::export_entries_need(shape).bytes.value() + 1000,
        "an export adds its caller's objects to its one check");
  const std::vector<long double> low{0, 1}, high{3, 1};
  const vf::BinaryRanges ranges = vf::binary_ranges(low, high);
  check(need_of([&] { vf::layout_bin(low, high, ranges, vf::Bytes{1000}); }) ==
            vf::layout_bin_need(2, 2).bytes.value() + 1000,
        "layout_bin adds its caller's objects to its one check");
  for (const char* name : {"quad_todict", "quad_tocoo", "quad_tovectors"}) {
    const std::uint64_t reported = need_of([&] {
      if (name[7] == 'd') vf::gather_named_entries(qubo, names);
      if (name[7] == 'c') vf::quad_tocoo(qubo, names);
      if (name[7] == 'v') vf::quad_tovectors(qubo, names);
    });
    check(reported == vf::export_entries_need(shape).bytes.value(),
          std::string(name) + " reports the stated need of its shape (" +
              std::to_string(reported) + " against " +
              std::to_string(vf::export_entries_need(shape).bytes.value()) + ")");
  }
  return checks::verdict();
}
