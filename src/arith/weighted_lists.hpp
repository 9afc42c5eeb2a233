#pragma once
// The sum of many weighted index/coefficient lists, as a left fold of
// add_lin over them would compute it. Shared by add_lin_list (the lists are
// the operands) and add_quad_list (the lists are one row of each operand).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/lin.hpp"
#include "core/quad.hpp"

namespace vf {

/// One list of a sum: strictly ascending indices, one coefficient each, and
/// the weight its coefficients are scaled by.
struct WeightedList {
  std::span<const std::uint64_t> index;
  std::span<const float> coef;
  float weight;
};

/// Every index of any list once, ascending, except those whose terms cancel.
/// Per index, the terms t = f32(coef * weight) are taken in list order: the
/// first stands as it is (a zero included), each later one is added to it
/// in single precision, and a sum that is exactly zero drops the index, so
/// that the next term for it starts afresh. The lists must be in form.
/// Made with room for `capacity` entries (which it may outgrow), or written
/// as a new row of each of `columns` and `coefs`. Either way no more room is
/// reserved than the caller gave: a sum of one list k times is no larger
/// than the list.
Lin sum_weighted_lists(std::span<const WeightedList> lists, std::size_t capacity);
void sum_weighted_lists(std::span<const WeightedList> lists, Ragged<std::uint64_t>& columns,
                        Ragged<float>& coefs);

/// The memory sum_weighted_lists works in besides its result, for k lists.
std::uint64_t weighted_lists_scratch_bytes(std::size_t k);

}  // namespace vf
