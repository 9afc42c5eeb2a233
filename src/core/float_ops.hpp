#pragma once
// Sums whose NaN does not depend on the compiler. x + y is commutative to
// the compiler, and the processor passes on the NaN of the operand it was
// given first, so a sum of two NaNs could keep either one's sign and
// payload depending on how the addition was compiled.

namespace vf {

/// x + y, but x itself when x is a NaN: the left operand's NaN wins, as in
/// a fold that adds each term to the running sum.
inline float sum_first_nan(float x, float y) { return x != x ? x : x + y; }

}  // namespace vf
