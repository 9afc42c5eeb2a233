#include "products/prod_lin.hpp"

#include <cstddef>
#include <cstdint>
#include <future>
#include <source_location>
#include <thread>
#include <utility>
#include <vector>

#include "arith/add_quad.hpp"
#include "arith/scale.hpp"
#include "core/failure.hpp"
#include "products/worker_threads.hpp"

namespace vf {
namespace {

enum class Rule { inclusive, strict };  // column q >= row p, or q > p

/// H(A, B, rule): a row for every index p of A that has columns, the columns
/// being the indices q of B under the rule (a suffix of B, since both are
/// ascending), the coefficients B's for q times A's for p. One forward walk:
/// the cursor into B never moves back.
Quad half_product(const Lin& a, const Lin& b, Rule rule) {
  const auto& idx_b = b.index_list;
  const std::size_t n_b = idx_b.size();
  Quad h;
  h.index_list.reserve(a.index_list.size());  // at most one row per term of A
  h.index_list_list.reserve(a.index_list.size());
  h.coef_list_list.reserve(a.index_list.size());
  std::vector<float> suffix;  // B's coefficients from the cursor on, reused row to row
  std::size_t k = 0;
  for (std::size_t j = 0; j < a.index_list.size(); ++j) {
    const std::uint64_t p = a.index_list[j];
    while (k < n_b && (rule == Rule::inclusive ? idx_b[k] < p : idx_b[k] <= p)) ++k;
    if (k == n_b) break;  // later rows of A, with larger indices, have no columns either
    const float a_p = at(a.coef_list, j);
    // The suffix starts at the cursor; it may be empty, but not start beyond.
    if (k > b.coef_list.size())
      fail_index_out_of_bounds(b.coef_list.size(), k, std::source_location::current());
    suffix.assign(b.coef_list.begin() + static_cast<std::ptrdiff_t>(k), b.coef_list.end());
    h.index_list.push_back(p);
    h.index_list_list.emplace_back(idx_b.begin() + static_cast<std::ptrdiff_t>(k), idx_b.end());
    h.coef_list_list.push_back(times_coef_list(a_p, suffix));
  }
  return h;
}

/// Builds one half on a worker thread of its own, waits for it and receives
/// the half over the worker's channel. The worker owns the sending end: if it
/// ends without sending, the receive fails all the same.
Quad half_product_on_worker(const Lin& a, const Lin& b, Rule rule) {
  std::promise<Quad> sender;
  std::future<Quad> receiver = sender.get_future();
  {
    // Scoped: joined at the end of the block, also when unwinding.
    std::jthread worker = spawn_thread<std::jthread>(
        [&a, &b, rule, sender = std::move(sender)]() mutable {
          name_this_thread("vf-prod-lin");
          run_and_send(sender, [&] { return half_product(a, b, rule); });
        });
  }
  return receive(receiver);
}

}  // namespace

Quad prod_lin(const Lin& lin, const Lin& lin_) {
  // One worker at a time: the second starts only once the first has sent
  // its half, and never if the first failed.
  const Quad h1 = half_product_on_worker(lin, lin_, Rule::inclusive);
  const Quad h2 = half_product_on_worker(lin_, lin, Rule::strict);
  // Halves out of form (coefficient rows shorter than their columns) can
  // make the sum fail; like a worker's failure, that is a failed result.
  try {
    return add_quad(h1, h2, 1.0f, 1.0f);
  } catch (const NativeError& error) {
    fail_result(error.what());
  }
}

}  // namespace vf
