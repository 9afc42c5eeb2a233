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
/// Each half is walked once, on the calling thread, over the index lists
/// alone: the walk records where each row's columns start in the other
/// operand (its cursor) and sizes every row exactly, the sum of which is
/// checked against the memory budget (MemoryShortfall) before any row is
/// allocated; the worker fills the rows from the recorded cursors.
///
/// Relies on ascending index lists without repeats and checks it nowhere. A
/// row's coefficients are a copy of the other operand's coef_list from the
/// cursor to its end, scaled: surplus coefficients beyond its index list stay
/// in the row (prod_lin(Lin([0], [1.0]), Lin([1], [2.0, 3.0])) gives the row
/// [1] with [2.0, 3.0]), unless the row is summed with one of the other half,
/// whose walk ignores them. A coefficient the walk needs and cannot find
/// fails the worker, and so the call, with the failed-result failure.
Quad prod_lin(const Lin& lin, const Lin& lin_);

}  // namespace vf
