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

/// Where the cursor into B stops for p: B's first index q with q >= p
/// (inclusive) or q > p (strict), moving forward from k.
std::size_t advance(const std::vector<std::uint64_t>& idx_b, std::size_t k, std::uint64_t p,
                    Rule rule) {
  const std::size_t n_b = idx_b.size();
  while (k < n_b && (rule == Rule::inclusive ? idx_b[k] < p : idx_b[k] <= p)) ++k;
  return k;
}

/// The rows of H(A, B, rule), empty but with room for their columns, found
/// by the walk of fill_half over the index lists alone (which cannot fail).
/// Allocated on the calling thread: what a short-lived worker allocates
/// lives in its own heap arena, which is handed back to the system once the
/// result is freed and faulted in afresh on every call.
Quad reserve_half(const Lin& a, const Lin& b, Rule rule) {
  const auto& idx_b = b.index_list;
  Quad h;
  std::size_t rows = 0;
  for (std::size_t j = 0, k = 0; j < a.index_list.size(); ++j, ++rows) {
    k = advance(idx_b, k, a.index_list[j], rule);
    if (k == idx_b.size()) break;
  }
  h.index_list.reserve(rows);
  h.index_list_list.resize(rows);
  h.coef_list_list.resize(rows);
  for (std::size_t j = 0, k = 0; j < rows; ++j) {
    k = advance(idx_b, k, a.index_list[j], rule);
    h.index_list_list[j].reserve(idx_b.size() - k);
    h.coef_list_list[j].reserve(idx_b.size() - k);
  }
  return h;
}

/// H(A, B, rule) written into the rows that reserve_half made for it: a row
/// for every index p of A that has columns, the columns being the indices q
/// of B under the rule (a suffix of B, since both are ascending), the
/// coefficients B's for q times A's for p. One forward walk: the cursor into
/// B never moves back.
Quad fill_half(const Lin& a, const Lin& b, Rule rule, Quad h) {
  const auto& idx_b = b.index_list;
  const std::size_t n_b = idx_b.size();
  std::size_t k = 0;
  for (std::size_t j = 0; j < a.index_list.size(); ++j) {
    const std::uint64_t p = a.index_list[j];
    k = advance(idx_b, k, p, rule);
    if (k == n_b) break;  // later rows of A, with larger indices, have no columns either
    const float a_p = at(a.coef_list, j);
    // The suffix starts at the cursor; it may be empty, but not start beyond.
    if (k > b.coef_list.size())
      fail_index_out_of_bounds(b.coef_list.size(), k, std::source_location::current());
    h.index_list.push_back(p);
    at(h.index_list_list, j).assign(idx_b.begin() + static_cast<std::ptrdiff_t>(k), idx_b.end());
    auto& coefs = at(h.coef_list_list, j);
    coefs.assign(b.coef_list.begin() + static_cast<std::ptrdiff_t>(k), b.coef_list.end());
    times_coef_list_in_place(a_p, coefs);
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
        [&a, &b, rule, rows = reserve_half(a, b, rule), sender = std::move(sender)]() mutable {
          name_this_thread("vf-prod-lin");
          run_and_send(sender, [&] { return fill_half(a, b, rule, std::move(rows)); });
        });
  }
  return receive(receiver);
}

}  // namespace

Quad prod_lin(const Lin& lin, const Lin& lin_) {
  // One worker at a time: the second starts only once the first has sent
  // its half, and never if the first failed.
  Quad h1 = half_product_on_worker(lin, lin_, Rule::inclusive);
  Quad h2 = half_product_on_worker(lin_, lin, Rule::strict);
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
