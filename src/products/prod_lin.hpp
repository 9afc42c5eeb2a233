#pragma once
#include "core/lin.hpp"
#include "core/quad.hpp"

namespace vf {

/// The product lin * lin_ as an upper-triangular Quad: the term
/// a[p]*b[q]*x(p)*x(q) sits on row min(p, q), column max(p, q), and terms on
/// the same entry are summed. Built as add_quad(H1, H2, 1, 1) of the half
/// products H1 = H(lin, lin_, q >= p) and H2 = H(lin_, lin, q > p), each on a
/// worker thread of its own, the second started only once the first is done.
///
/// Relies on ascending index lists without repeats and on coefficient lists
/// as long as their index lists, and checks neither; a coefficient the walk
/// needs and cannot find fails the worker, and so the call, with the
/// failed-result failure.
Quad prod_lin(const Lin& lin, const Lin& lin_);

}  // namespace vf
