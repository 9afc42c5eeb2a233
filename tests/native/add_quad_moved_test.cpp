// Native check that add_quad on forms the caller gives up (rows taken over
// and scaled in place) agrees bit for bit with add_quad on forms it keeps:
// random forms with repeated and unsorted rows, rows held by both, zero and
// NaN weights, empty forms, lists of unequal lengths (the same failure and
// message), and rows and forms long enough to reach the pool.
// Built and run by ctest with -DVELTRANEFUNC_NATIVE_TESTS=ON.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arith/add_quad.hpp"
#include "core/failure.hpp"
#include "checks.hpp"

namespace {

using checks::check;
using checks::same_bits;

// A result or a failure message.
struct Outcome {
  std::optional<vf::Quad> quad;
  std::string message;
};

template <class Call>
Outcome outcome_of(Call call) {
  try {
    return {call(), {}};
  } catch (const vf::NativeError& error) {
    return {std::nullopt, error.what()};
  }
}

bool same_outcome(const Outcome& x, const Outcome& y) {
  if (x.quad.has_value() != y.quad.has_value()) return false;
  return x.quad ? same_bits(*x.quad, *y.quad) : x.message == y.message;
}

struct Generator {
  std::mt19937 rng;

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

  // Mostly ordinary numbers; now and then a value whose product by a weight
  // tells an in-place scaling from a copy that went wrong. No signalling
  // NaN: no form can hold one (see add_quad.cpp), and the moving form leaves
  // rows at weight 1.0 as they are.
  float coef() {
    static const float special[] = {0.0f, -0.0f, 1.0f, -1.0f,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(), 1e38f};
    if (chance(15)) return special[below(std::size(special))];
    return std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng);
  }

  float weight() {
    static const float weights[] = {0.0f, -0.0f, 1.0f, -1.0f, 3.0f, 0.1f, 1e-30f,
                                    std::numeric_limits<float>::quiet_NaN()};
    return weights[below(std::size(weights))];
  }

  // An index list, ascending without repeats unless `messy`.
  std::vector<std::uint64_t> indices(std::size_t n, bool messy) {
    std::vector<std::uint64_t> out;
    std::uint64_t next = below(3);
    for (std::size_t k = 0; k < n; ++k) {
      out.push_back(messy ? below(2 * n + 2) : next);
      next += 1 + below(3);
    }
    return out;
  }

  std::vector<float> coefs(std::size_t n) {
    std::vector<float> out;
    for (std::size_t k = 0; k < n; ++k) out.push_back(coef());
    return out;
  }

  // Lengths off by one now and then: short or surplus rows of columns or
  // coefficients, and coefficient rows shorter or longer than their columns.
  static std::size_t skew(std::size_t n, int off) { return off < 0 && n == 0 ? 0 : n + off; }
  int off(bool ragged) { return ragged && chance(20) ? static_cast<int>(below(3)) - 1 : 0; }

  vf::Quad quad(std::size_t rows, bool messy, bool ragged, std::size_t max_cols) {
    vf::Quad q;
    q.index_list = indices(rows, messy && chance(50));
    const std::size_t col_rows = skew(rows, off(ragged)), coef_rows = skew(rows, off(ragged));
    for (std::size_t r = 0; r < std::max(col_rows, coef_rows); ++r) {
      const std::size_t n = below(max_cols + 1);
      if (r < col_rows) q.index_list_list.push_row(indices(n, messy && chance(30)));
      if (r < coef_rows) q.coef_list_list.push_row(coefs(skew(n, off(ragged))));
    }
    return q;
  }
};

// Both forms of add_quad on the same inputs; the moved call gets copies.
void compare(const vf::Quad& quad, const vf::Quad& quad_, float a, float a_,
             const std::string& what) {
  const Outcome kept = outcome_of([&] { return vf::add_quad(quad, quad_, a, a_); });
  vf::Quad p = quad, q = quad_;
  const Outcome moved =
      outcome_of([&] { return vf::add_quad(std::move(p), std::move(q), a, a_); });
  check(same_outcome(kept, moved),
        what + (kept.quad ? std::string(" (result)") : " (failure: " + kept.message + ")") +
            " vs " + (moved.quad ? std::string("result") : "failure: " + moved.message));
}

}  // namespace

int main() {
  Generator gen{std::mt19937(2024)};
  int failed_calls = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool messy = gen.chance(30), ragged = gen.chance(30);
    // Rows drawn from overlapping ranges, so that many are held by both.
    const vf::Quad quad = gen.quad(gen.below(7), messy, ragged, 5);
    const vf::Quad quad_ = gen.quad(gen.below(7), messy, ragged, 5);
    const float a = gen.weight(), a_ = gen.weight();
    compare(quad, quad_, a, a_, "round " + std::to_string(round));
    failed_calls += outcome_of([&] { return vf::add_quad(quad, quad_, a, a_); }).quad ? 0 : 1;
  }
  // The random forms must reach the failures too, or the rounds above say
  // little about them.
  check(failed_calls > 100, "only " + std::to_string(failed_calls) + " failing calls");

  // Rows and forms large enough for the pool (a long row scaled in ranges,
  // many rows of a shortcut scaled in ranges).
  const vf::Quad long_rows = gen.quad(3, false, false, 70000);
  const vf::Quad many_rows = gen.quad(600, false, false, 3);
  for (float a : {1.0f, -2.5f, 0.0f})
    for (float a_ : {1.0f, 0.5f, 0.0f}) {
      compare(long_rows, many_rows, a, a_, "long and many rows");
      compare(many_rows, long_rows, a, a_, "many and long rows");
      compare(vf::Quad{}, many_rows, a, a_, "empty and many rows");
      compare(long_rows, vf::Quad{}, a, a_, "long rows and empty");
    }

  return checks::verdict();
}
