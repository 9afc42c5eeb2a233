#include "arith/scale.hpp"

#include <cstddef>

#include "core/parallel.hpp"

namespace vf {
namespace {

// Grains measured on the 2-core build host with a native loop over 2^10 to
// 2^22 floats: a serial scale costs 0.1-0.2 ns per float, a range handed to
// the pool about 1 us, and with the other core busy the pool only caught up
// with the serial loop from some 256k floats on. Ranges of 32k-64k floats
// (3-6 us of work) keep the hand-off cost small wherever a core is free.
constexpr std::size_t kCoefGrain = std::size_t{1} << 16;
// Rows are mapped one per call of times_coef_list; a short row costs an
// allocation plus its floats (30-100 ns), so a few hundred make one range.
constexpr std::size_t kRowGrain = 256;

// dst[k] = in[k] * a for k in [begin, end). One loop, out of line, for the
// copy and the in-place scaling alike: without the promise of no dependence
// between iterations (true, as dst is either in itself or apart from it;
// GCC's ivdep, clang's assume_safety) the compiler would add a second,
// scalar loop for overlapping lists, whose products of two NaNs keep the
// weight's payload where the vector loop keeps the coefficient's.
[[gnu::noinline]] void scale_range(const float* in, float* dst, std::size_t begin,
                                   std::size_t end, float a) {
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#else
#pragma GCC ivdep
#endif
  for (std::size_t k = begin; k < end; ++k) dst[k] = in[k] * a;
}

// dst[k] = in[k] * a for k < n; dst is in itself or does not overlap it.
void scale_into(const float* in, float* dst, std::size_t n, float a) {
  parallel_for_ranges(n, kCoefGrain, [in, dst, a](std::size_t begin, std::size_t end) {
    scale_range(in, dst, begin, end, a);
  });
}

}  // namespace

std::vector<float> times_coef_list(float a, const std::vector<float>& coef_list) {
  std::vector<float> out(coef_list.size());
  scale_into(coef_list.data(), out.data(), coef_list.size(), a);
  return out;
}

void times_coef_list_in_place(float a, std::span<float> coef_list) {
  scale_into(coef_list.data(), coef_list.data(), coef_list.size(), a);
}

void times_coef_list_into(float a, std::span<const float> coef_list, float* out) {
  scale_into(coef_list.data(), out, coef_list.size(), a);
}

std::vector<std::vector<float>> times_coef_list_list(
    float a, const std::vector<std::vector<float>>& coef_list_list) {
  return parallel_map(coef_list_list.size(), kRowGrain,
                      [&](std::size_t r) { return times_coef_list(a, coef_list_list[r]); });
}

Lin times_lin(float a, const Lin& lin) {
  require_memory("times_lin", times_lin_need(lin));
  return scaled_copy(a, lin);
}

Quad times_quad(float a, const Quad& quad) {
  require_memory("times_quad", times_quad_need(quad));
  return scaled_copy(a, quad);
}

Lin scaled_copy(float a, const Lin& lin) {
  Lin out;
  out.index_list = lin.index_list;
  out.coef_list = times_coef_list(a, lin.coef_list);
  return out;
}

Quad scaled_copy(float a, const Quad& quad) {
  Quad out;
  out.index_list = quad.index_list;
  out.index_list_list = quad.index_list_list;
  out.coef_list_list = quad.coef_list_list.same_shape<float>();
  times_coef_list_into(a, quad.coef_list_list.values(), out.coef_list_list.values().data());
  return out;
}

}  // namespace vf
