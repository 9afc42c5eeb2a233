#include "products/prod_lin.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <future>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "arith/add_quad.hpp"
#include "arith/scale.hpp"
#include "core/failure.hpp"
#include "core/need.hpp"
#include "products/half_plan.hpp"
#include "products/worker_threads.hpp"

namespace vf {
namespace {

enum class Rule { inclusive, strict };  // column q >= row p, or q > p

/// Where the cursor into B stops for p: B's first index q with q >= p
/// (inclusive) or q > p (strict), moving forward from k.
std::size_t advance(const std::vector<std::uint64_t>& idx_b, std::size_t k, std::uint64_t p,
                    Rule rule) {
  const std::size_t n_b = idx_b.size();
  while (k < n_b && (rule == Rule::inclusive ? idx_b[k] < p : idx_b[k] <= p)) ++k;
  return k;
}

HalfPlan plan_half(const Lin& a, const Lin& b, Rule rule) {
  const auto& idx_b = b.index_list;
  HalfPlan plan;
  plan.cursors.reserve(a.index_list.size());  // input-sized: one block, no regrowth
  for (std::size_t j = 0, k = 0; j < a.index_list.size(); ++j) {
    k = advance(idx_b, k, a.index_list[j], rule);
    if (k == idx_b.size()) break;
    plan.cursors.push_back(k);
  }
  return plan;
}

/// prod_lin from the plans of its two halves: both halves, and, when both
/// have rows, the sum being built from them, with room for every row and
/// entry of both (the halves are freed only once the sum is done). Exact.
Need prod_lin_need(const Lin& lin, const Lin& lin_, const HalfPlan& first,
                   const HalfPlan& second) {
  // The plans' cursors, then each half: its index list, its two tables.
  Bytes bytes = vector_bytes<std::size_t>(first.rows() + second.rows());
  std::uint64_t columns = 0, coefficients = 0;
  auto add_half = [&](const HalfPlan& plan, const Lin& b) {
    std::uint64_t half_columns = 0, half_coefficients = 0;
    for (std::size_t j = 0; j < plan.rows(); ++j) {
      half_columns += plan.columns(b, j);
      half_coefficients += plan.coefficients(b, j);
    }
    bytes += vector_bytes<std::uint64_t>(plan.rows()) +
             ragged_bytes<std::uint64_t>(plan.rows(), half_columns) +
             ragged_bytes<float>(plan.rows(), half_coefficients);
    columns += half_columns;
    coefficients += half_coefficients;
  };
  add_half(first, lin_);
  add_half(second, lin);
  // The sum reserves every row and entry of both halves; a half without
  // rows leaves the other to be taken over as it is.
  if (first.rows() > 0 && second.rows() > 0) {
    const std::uint64_t rows = first.rows() + second.rows();
    bytes += vector_bytes<std::uint64_t>(rows) + ragged_bytes<std::uint64_t>(rows, columns) +
             ragged_bytes<float>(rows, coefficients);
  }
  return {bytes, Tightness::exact};
}

/// The rows of the half that `plan` walked, laid out at their final sizes
/// (columns and coefficients left unwritten), with room for its index list.
/// Allocated on the calling thread: what a short-lived worker allocates
/// lives in its own heap arena, which is handed back to the system once the
/// result is freed and faulted in afresh on every call.
Quad reserve_half(const Lin& b, const HalfPlan& plan) {
  std::size_t columns = 0, coefficients = 0;
  for (std::size_t j = 0; j < plan.rows(); ++j) {
    columns += plan.columns(b, j);
    coefficients += plan.coefficients(b, j);
  }
  Quad h;
  h.index_list.reserve(plan.rows());
  h.index_list_list.reserve(plan.rows(), columns);
  h.coef_list_list.reserve(plan.rows(), coefficients);
  h.index_list_list.add_rows(plan.rows(), [&](std::size_t j) { return plan.columns(b, j); });
  h.coef_list_list.add_rows(plan.rows(), [&](std::size_t j) { return plan.coefficients(b, j); });
  return h;
}

/// H(A, B, rule) written into the rows that reserve_half laid out for it,
/// from the cursors of the plan: a row for every index p of A that has
/// columns, the columns being the indices q of B under the rule (a suffix of
/// B, since both are ascending), the coefficients B's from the cursor on
/// times A's for p.
Quad fill_half(const Lin& a, const Lin& b, const HalfPlan& plan, Quad h) {
  const auto& idx_b = b.index_list;
  for (std::size_t j = 0; j < plan.rows(); ++j) {
    const std::uint64_t p = a.index_list[j];
    const std::size_t k = plan.cursors[j];
    const float a_p = at(a.coef_list, j);
    // The suffix starts at the cursor; it may be empty, but not start beyond.
    if (k > b.coef_list.size())
      fail_index_out_of_bounds(b.coef_list.size(), k, SourceLocation::current());
    h.index_list.push_back(p);
    std::copy(idx_b.begin() + static_cast<std::ptrdiff_t>(k), idx_b.end(),
              h.index_list_list[j].data());
    times_coef_list_into(a_p, std::span<const float>(b.coef_list).subspan(k),
                         h.coef_list_list[j].data());
  }
  return h;
}

/// Builds one half on a worker thread of its own, waits for it and receives
/// the half over the worker's channel. The worker owns the sending end: if it
/// ends without sending, the receive fails all the same.
Quad half_product_on_worker(const Lin& a, const Lin& b, const HalfPlan& plan) {
  std::promise<Quad> sender;
  std::future<Quad> receiver = sender.get_future();
  {
    // Scoped: joined at the end of the block, also when unwinding.
    JoiningThread worker = spawn_thread<JoiningThread>(
        [&a, &b, &plan, rows = reserve_half(b, plan), sender = std::move(sender)]() mutable {
          platform::name_this_thread("vf-prod-lin");
          run_and_send(sender, [&] { return fill_half(a, b, plan, std::move(rows)); });
        });
  }
  return receive(receiver);
}

}  // namespace

Quad prod_lin(const Lin& lin, const Lin& lin_) {
  // One worker at a time: the second starts only once the first has sent
  // its half, and never if the first failed.
  const HalfPlan first = plan_half(lin, lin_, Rule::inclusive);
  const HalfPlan second = plan_half(lin_, lin, Rule::strict);
  require_memory("prod_lin", prod_lin_need(lin, lin_, first, second));
  Quad h1 = half_product_on_worker(lin, lin_, first);
  Quad h2 = half_product_on_worker(lin_, lin, second);
  // Halves out of form (coefficient rows shorter than their columns) can
  // make the sum fail; like a worker's failure, that is a failed result.
  try {
    // The halves are ours to give up: their rows move into the sum.
    return add_quad(std::move(h1), std::move(h2), 1.0f, 1.0f);
  } catch (const NativeError& error) {
    fail_result(error.what());
  }
}

}  // namespace vf
