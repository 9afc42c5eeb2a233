"""add_quad: weighted sum of two Quad by rows, checked bit for bit against
the in-place row insertion walk it replaces."""

import math
import random

import pytest

import arith_reference as ref
import veltranefunc as vf
from helpers import (
    assert_no_leak,
    assert_same_quad,
    bits_of,
    f32,
    index_error,
    outcome,
    quad_tuple,
    raises_native_failure,
)


def snapshot(quad):
    index, cols, coefs = quad_tuple(quad)
    return index, cols, bits_of(coefs)


def run(quad, quad_, a, a_):
    """The result's lists (coefficients as bits), or the failure's message;
    the inputs must come back unchanged either way."""
    q, q_ = vf.Quad(*quad), vf.Quad(*quad_)
    return outcome(lambda: vf.add_quad(q, q_, a, a_), snapshot, q, q_)


def expect(quad, quad_, a, a_):
    def rounded(q):
        return q[0], q[1], [[f32(c) for c in row] for row in q[2]]

    try:
        index, cols, coefs = ref.add_quad(rounded(quad), rounded(quad_), f32(a), f32(a_))
    except ref.OutOfRange as failure:
        return failure.args[0]
    return index, cols, bits_of(coefs)


def rows(*rows):
    """A Quad's three lists from rows written as (row, columns, coefficients)."""
    return [r[0] for r in rows], [r[1] for r in rows], [r[2] for r in rows]


EMPTY = ([], [], [])


@pytest.mark.parametrize(
    "quad, quad_, a, a_, expected",
    [
        (
            rows((0, [0, 2], [1.0, 1.0]), (2, [2], [3.0])),
            rows((1, [1], [4.0]), (2, [2, 5], [-3.0, 1.0])),
            1, 1,
            rows((0, [0, 2], [1.0, 1.0]), (1, [1], [4.0]), (2, [5], [1.0])),
        ),
        # a row whose columns all cancel stays, empty
        (rows((3, [3], [2.0])), rows((3, [3], [-2.0])), 1, 1, rows((3, [], []))),
        (rows((0, [0], [1.0])), rows((0, [0], [1.0])), -1, 3, rows((0, [0], [2.0]))),
        # rows held by one form keep their zero coefficients
        (rows((1, [1], [0.0])), rows((4, [4], [1.0])), 2, 1, rows((1, [1], [0.0]), (4, [4], [1.0]))),
        # rows go in before and after
        (
            rows((5, [5], [1.0])),
            rows((1, [1], [1.0]), (7, [7], [1.0])),
            1, 1,
            rows((1, [1], [1.0]), (5, [5], [1.0]), (7, [7], [1.0])),
        ),
        # empty rows are carried over
        (rows((1, [], [])), rows((2, [], [])), 1, 1, rows((1, [], []), (2, [], []))),
        # shortcuts, in their order
        (rows((2, [2], [5.0])), rows((2, [2], [5.0])), 0.0, -0.0, EMPTY),
        (EMPTY, EMPTY, 1, 1, EMPTY),
        (EMPTY, rows((2, [2], [5.0])), 1, 0, rows((2, [2], [0.0]))),
        (EMPTY, rows((2, [2], [-5.0])), 1, 0, rows((2, [2], [-0.0]))),
        (rows((2, [2], [5.0])), EMPTY, 3, 0, rows((2, [2], [15.0]))),
        (rows((2, [2], [5.0])), EMPTY, 3, math.nan, rows((2, [2], [15.0]))),
        (rows((2, [2], [5.0])), rows((1, [1], [1.0])), -0.0, 2, rows((1, [1], [2.0]))),
        # a shortcut copies mismatched lists as they stand
        (([4, 6], [[4]], [[1.0], [2.0], [3.0]]), EMPTY, 2, 1, ([4, 6], [[4]], [[2.0], [4.0], [6.0]])),
        # repeated rows: matched at most once, the rest scaled or inserted alone
        (
            rows((3, [3], [1.0]), (3, [4], [1.0])),
            rows((3, [3], [-1.0])),
            1, 1,
            rows((3, [], []), (3, [4], [1.0])),
        ),
        (
            rows((5, [5], [1.0])),
            rows((3, [3], [1.0]), (3, [4], [2.0])),
            1, 2,
            rows((3, [3], [2.0]), (3, [4], [4.0]), (5, [5], [1.0])),
        ),
        # surplus rows of the column and coefficient lists are ignored
        (
            ([0], [[0], [9]], [[1.0], [9.0]]),
            ([1], [[1], [8]], [[1.0], [8.0], [7.0]]),
            1, 1,
            rows((0, [0], [1.0]), (1, [1], [1.0])),
        ),
        # a row held by quad only needs its coefficients: its missing column
        # row stays missing
        (([0, 1], [[0]], [[1.0], [2.0]]), rows((0, [0], [1.0])), 1, 1, ([0, 1], [[0]], [[2.0], [2.0]])),
    ],
)
def test_cases(quad, quad_, a, a_, expected):
    index, cols, coefs = expected
    assert run(quad, quad_, a, a_) == (index, cols, bits_of([[f32(c) for c in r] for r in coefs]))
    assert expect(quad, quad_, a, a_) == run(quad, quad_, a, a_)


@pytest.mark.parametrize(
    "quad, quad_, message",
    [
        # quad's coefficient row 2 is missing; row 0 of quad_ went in before
        # it, so the working copy holds 2 rows and reads position 2
        (([1, 2], [[1], [2]], [[1.0]]), rows((0, [0], [1.0])), index_error(2, 2)),
        (([0, 1], [[0], [1]], [[1.0]]), rows((2, [2], [1.0])), index_error(1, 1)),
        # a shared row reads quad's column row, which is missing
        (([0, 1], [[0]], [[1.0], [1.0]]), rows((1, [1], [1.0])), index_error(1, 1)),
        (([0], [], [[1.0]]), rows((0, [0], [1.0])), index_error(0, 0)),
        # a row of quad_ cannot go in at position 2 of a column list of 1
        (([0, 1], [[0]], [[1.0], [2.0]]), rows((0, [0], [1.0]), (2, [2], [1.0])), index_error(1, 2)),
        # quad_'s lists are read at their own positions
        (rows((5, [5], [1.0])), ([0, 1], [[0]], [[1.0], [1.0]]), index_error(1, 1)),
        (rows((5, [5], [1.0])), ([0, 1], [[0], [1]], [[1.0]]), index_error(1, 1)),
        (rows((0, [0], [1.0])), ([0], [[0]], []), index_error(0, 0)),
        # failures of a shared row are add_lin's, in the row's own positions
        (rows((0, [0, 1], [1.0])), rows((0, [1], [1.0])), index_error(1, 1)),
        (rows((0, [0], [1.0])), rows((0, [0, 1], [1.0])), index_error(1, 1)),
    ],
)
def test_short_lists_fail_where_the_walk_reads(quad, quad_, message):
    with raises_native_failure(message):
        vf.add_quad(vf.Quad(*quad), vf.Quad(*quad_), 1, 1)
    assert expect(quad, quad_, 1, 1) == message


def random_quad(rng):
    n = rng.randrange(6)
    index = [rng.randrange(8) for _ in range(n)]
    if rng.random() < 0.7:
        index.sort()

    def row_count():
        return max(0, n + rng.choice([0] * 8 + [-1, 1]))

    cols, coefs = [], []
    for _ in range(row_count()):
        m = rng.randrange(5)
        cols.append(sorted(rng.randrange(6) for _ in range(m)))
    for r in range(row_count()):
        m = len(cols[r]) if r < len(cols) else rng.randrange(4)
        m = max(0, m + rng.choice([0] * 8 + [-1, 1]))
        coefs.append([rng.choice(ref.VALUES) for _ in range(m)])
    return index, cols, coefs


@pytest.mark.parametrize("seed", range(4))
def test_same_as_insertion_walk(seed):
    rng = random.Random(seed)
    for _ in range(800):
        quad, quad_ = random_quad(rng), random_quad(rng)
        a, a_ = rng.choice(ref.WEIGHTS), rng.choice(ref.WEIGHTS)
        got, want = run(quad, quad_, a, a_), expect(quad, quad_, a, a_)
        if not isinstance(got, str):
            got = got[:2] + (ref.any_nan((None, sum(got[2], [])))[1],)
        if not isinstance(want, str):
            want = want[:2] + (ref.any_nan((None, sum(want[2], [])))[1],)
        assert got == want, (quad, quad_, a, a_)


def test_rows_crossing_the_scaling_grain():
    # long rows are scaled on the pool; the bits stay those of a short row
    n = 40000
    coefs = [f32(0.1 * (k % 97) - 3.3) for k in range(n)]
    quad, quad_ = rows((1, list(range(n)), coefs)), rows((0, [0], [1.0]), (2, list(range(n)), coefs))
    assert run(quad, quad_, 0.7, -1.3) == expect(quad, quad_, 0.7, -1.3)


def test_same_object_twice():
    q = vf.Quad([0, 2], [[0, 1], [2]], [[1.0, -2.0], [0.5]])
    assert_same_quad(vf.add_quad(q, q, 1, -1), ([0, 2], [[], []], [[], []]))
    assert_same_quad(vf.add_quad(q, q, 1, 1), ([0, 2], [[0, 1], [2]], [[2.0, -4.0], [1.0]]))
    assert_same_quad(q, ([0, 2], [[0, 1], [2]], [[1.0, -2.0], [0.5]]))


def test_failing_call_does_not_leak():
    q, q_ = vf.Quad([1, 2], [[1], [2]], [[1.0]]), vf.Quad([0], [[0]], [[1.0]])
    assert_no_leak(lambda: vf.add_quad(q, q_, 1, 1), q, q_)
