#include "products/prod_lin.hpp"

#include <cstddef>
#include <cstdint>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "arith/add_quad.hpp"
#include "arith/scale.hpp"
#include "core/failure.hpp"
#include "costs/costs.hpp"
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

/// The rows of the half that `plan` walked, empty but with room for their
/// columns and coefficients. Allocated on the calling thread: what a
/// short-lived worker allocates lives in its own heap arena, which is handed
/// back to the system once the result is freed and faulted in afresh on
/// every call.
Quad reserve_half(const Lin& b, const HalfPlan& plan) {
  Quad h;
  h.index_list.reserve(plan.rows());
  h.index_list_list.resize(plan.rows());
  h.coef_list_list.resize(plan.rows());
  for (std::size_t j = 0; j < plan.rows(); ++j) {
    h.index_list_list[j].reserve(plan.columns(b, j));
    h.coef_list_list[j].reserve(plan.coefficients(b, j));
  }
  return h;
}

/// H(A, B, rule) written into the rows that reserve_half made for it, from
/// the cursors of the plan: a row for every index p of A that has columns,
/// the columns being the indices q of B under the rule (a suffix of B, since
/// both are ascending), the coefficients B's from the cursor on times A's
/// for p.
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
    h.index_list_list[j].assign(idx_b.begin() + static_cast<std::ptrdiff_t>(k), idx_b.end());
    auto& coefs = h.coef_list_list[j];
    coefs.assign(b.coef_list.begin() + static_cast<std::ptrdiff_t>(k), b.coef_list.end());
    times_coef_list_in_place(a_p, coefs);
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
  require_memory("prod_lin", costs::prod_lin(lin, lin_, first, second));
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
