"""prod_lin: the product of two Lin as an upper-triangular Quad, summed from
two half products built on worker threads."""

import random
import re

import pytest

import veltranefunc as vf
from helpers import (
    add,
    assert_no_leak,
    assert_same_quad,
    f32,
    index_error,
    mul,
    raises_native_failure,
)

FAILED_RESULT = "expected a successful result, but got an error: "


def product_reference(lin, lin_):
    """Upper-triangular L*M for ascending index lists without repeats, in
    single precision: b[q]*a[p] for p in lin and q in lin_ (q >= p), plus
    a[q]*b[p] for p in lin_ and q in lin (q > p); a sum that comes to exactly
    zero disappears, a lone term stays whatever its value."""
    a = dict(zip(lin.index_list, lin.coef_list))
    b = dict(zip(lin_.index_list, lin_.coef_list))
    entries = {}
    for p, a_p in a.items():
        for q, b_q in b.items():
            if q >= p:
                entries[p, q] = [mul(b_q, a_p)]
    for p, b_p in b.items():
        for q, a_q in a.items():
            if q > p:
                entries.setdefault((p, q), []).append(mul(a_q, b_p))
    rows = {}
    for (p, q), terms in sorted(entries.items()):
        value = terms[0] if len(terms) == 1 else add(*terms)
        rows.setdefault(p, ([], []))
        if len(terms) == 1 or value != 0.0:
            rows[p][0].append(q)
            rows[p][1].append(value)
    index_list = sorted(rows)
    return (
        index_list,
        [rows[p][0] for p in index_list],
        [rows[p][1] for p in index_list],
    )


def random_ascending_lin(rng, n, span, values):
    index_list = sorted(rng.sample(range(span), n))
    return vf.Lin(index_list, [f32(rng.choice(values)) for _ in index_list])


@pytest.mark.parametrize(
    "lin, lin_, expected",
    [
        (([], []), ([], []), ([], [], [])),
        (([1, 2], [1.0, 2.0]), ([], []), ([], [], [])),
        (([], []), ([1, 2], [1.0, 2.0]), ([], [], [])),
        (
            ([1, 3], [1.0, 2.0]),
            ([2, 3], [3.0, 4.0]),
            ([1, 2, 3], [[2, 3], [3], [3]], [[3.0, 4.0], [6.0], [8.0]]),
        ),
        # the cross entry (1, 2) sums to 1*(-1) + 1*1 = 0 and is dropped
        (([1, 2], [1.0, 1.0]), ([1, 2], [1.0, -1.0]), ([1, 2], [[1], [2]], [[1.0], [-1.0]])),
        # every index of lin above those of lin_: only the second half
        (([5], [2.0]), ([1], [3.0]), ([1], [[5]], [[6.0]])),
        (([4], [2.0]), ([4], [5.0]), ([4], [[4]], [[10.0]])),
        # a lone entry stays even when it is zero
        (([1, 2], [0.0, 1.0]), ([3], [2.0]), ([1, 2], [[3], [3]], [[0.0], [2.0]])),
        # a product that overflows is kept as inf
        (([0], [2e19]), ([1], [2e19]), ([0], [[1]], [[float("inf")]])),
    ],
)
def test_product_cases(lin, lin_, expected):
    assert_same_quad(vf.prod_lin(vf.Lin(*lin), vf.Lin(*lin_)), expected)


@pytest.mark.parametrize("n, n_", [(1, 1), (3, 8), (8, 3), (20, 20), (60, 45)])
def test_product_matches_single_precision_reference(n, n_):
    rng = random.Random(100 * n + n_)
    # Few distinct values make exact cancellations frequent; the odd ones
    # make products round.
    values = [1.0, -1.0, 2.0, -2.0, 0.5, 0.1, -0.3, 3.7, 1e-3, 0.0]
    for _ in range(5):
        span = rng.choice([n + n_, 2 * (n + n_), 5 * (n + n_)])
        lin = random_ascending_lin(rng, n, span, values)
        lin_ = random_ascending_lin(rng, n_, span, values)
        assert_same_quad(vf.prod_lin(lin, lin_), product_reference(lin, lin_))


def test_interleaved_halves_do_not_overlap():
    lin = vf.Lin(list(range(0, 40, 2)), [f32(0.1 * k + 0.05) for k in range(20)])
    lin_ = vf.Lin(list(range(1, 40, 2)), [f32(-0.7 * k + 0.3) for k in range(20)])
    assert_same_quad(vf.prod_lin(lin, lin_), product_reference(lin, lin_))


def test_product_with_itself_is_the_square():
    # b[q]*a[p] + a[q]*b[p] doubles one rounded product, exactly what
    # (a[p] + a[p]) * a[q] gives; nonzero terms, so nothing cancels.
    rng = random.Random(5)
    lin = vf.Lin(sorted(rng.sample(range(200), 50)), [f32(rng.uniform(-9, 9)) for _ in range(50)])
    assert_same_quad(vf.prod_lin(lin, lin), vf.pow_lin(lin))


@pytest.mark.parametrize(
    "lin, lin_, message",
    [
        # the first half fails at lin's missing coefficient
        (([1, 2, 3], [1.0, 2.0]), ([1, 2, 3], [1.0, 1.0, 1.0]), index_error(2, 2)),
        # the first half gets through with lin_'s short list, the second
        # half fails at it
        (([1, 5], [1.0, 1.0]), ([2, 3], [1.0]), index_error(1, 1)),
        # the coefficient suffix of lin_ would start beyond its end
        (([5], [1.0]), ([1, 2, 7], []), index_error(0, 2)),
    ],
)
def test_short_coefficient_list_fails_the_worker(lin, lin_, message):
    lin, lin_ = vf.Lin(*lin), vf.Lin(*lin_)
    before = [(x.index_list, x.coef_list) for x in (lin, lin_)]
    with raises_native_failure(FAILED_RESULT + message):
        vf.prod_lin(lin, lin_)
    assert [(x.index_list, x.coef_list) for x in (lin, lin_)] == before


def test_halves_out_of_form_fail_the_sum_as_a_failed_result():
    # Both halves build, but a row of the first is short of coefficients and
    # shares its index with a row of the second: the sum cannot combine them.
    lin, lin_ = vf.Lin([1, 2], [1.0, 1.0]), vf.Lin([1, 2], [1.0])
    with raises_native_failure(re.compile(re.escape(FAILED_RESULT) + "index out of bounds: .*")):
        vf.prod_lin(lin, lin_)


def test_failing_product_does_not_leak():
    lin, lin_ = vf.Lin([1, 2, 3], [1.0, 2.0]), vf.Lin([1, 2, 3], [1.0, 1.0, 1.0])
    assert_no_leak(lambda: vf.prod_lin(lin, lin_), lin, lin_, repeat=300)


@pytest.mark.parametrize(
    "lin, lin_, expected",
    [
        # no surplus: the row holds as many coefficients as columns
        (([0], [1.0]), ([1], [2.0]), ([0], [[1]], [[2.0]])),
        # lin_'s surplus coefficient rides along: the first half copies
        # lin_'s coef_list from the cursor to its end
        (([0], [1.0]), ([1], [2.0, 3.0]), ([0], [[1]], [[2.0, 3.0]])),
        (([0], [2.0]), ([1, 4], [2.0, 3.0, 5.0]), ([0], [[1, 4]], [[4.0, 6.0, 10.0]])),
        # lin's surplus, through the second half
        (([1], [2.0, 3.0]), ([0], [1.0]), ([0], [[1]], [[2.0, 3.0]])),
        # a row built by both halves goes through add_lin's walk, which
        # ignores the surplus
        (([1, 2], [1.0, 1.0, 7.0]), ([1, 2], [1.0, 1.0]), ([1, 2], [[1, 2], [2]], [[1.0, 2.0], [1.0]])),
    ],
)
def test_surplus_coefficients_follow_the_cursor(lin, lin_, expected):
    lin, lin_ = vf.Lin(*lin), vf.Lin(*lin_)
    assert_same_quad(vf.prod_lin(lin, lin_), expected)
