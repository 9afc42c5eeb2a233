#pragma once
// Scaling of coefficients by one weight. Index lists are copied as they
// stand (repeats, order and length mismatches included); every coefficient
// becomes the single-precision product with the weight, nothing is dropped.
// These cannot fail, and may be called from pool or worker threads.

#include <span>
#include <vector>

#include "core/lin.hpp"
#include "core/quad.hpp"

namespace vf {

/// Element k of the result is coef_list[k] * a, in input order.
std::vector<float> times_coef_list(float a, const std::vector<float>& coef_list);

/// times_coef_list on a list the caller gives up: the same products, written
/// over the list's own entries.
void times_coef_list_in_place(float a, std::span<float> coef_list);

/// times_coef_list written to out[0 .. coef_list.size()), which does not
/// overlap coef_list.
void times_coef_list_into(float a, std::span<const float> coef_list, float* out);

/// Row r of the result is times_coef_list(a, coef_list_list[r]).
std::vector<std::vector<float>> times_coef_list_list(
    float a, const std::vector<std::vector<float>>& coef_list_list);

/// times_coef_list_list with every row scaled in place.
void times_coef_list_list_in_place(float a, std::vector<std::vector<float>>& coef_list_list);

/// lin's index_list copied, its coef_list scaled. Sized first: fails with
/// MemoryShortfall before anything is allocated when the copy does not fit.
Lin times_lin(float a, const Lin& lin);

/// quad's index_list and index_list_list copied, its coef_list_list scaled
/// (every coefficient, in one pass over the table's flat items).
/// Sized first, as times_lin.
Quad times_quad(float a, const Quad& quad);

/// times_lin and times_quad without the memory check, for operations that
/// have sized their whole result already.
Lin scaled_copy(float a, const Lin& lin);
Quad scaled_copy(float a, const Quad& quad);

}  // namespace vf
