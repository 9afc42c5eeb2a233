"""Scaling: times_coef_list, times_lin, times_coef_list_list, times_quad."""

import math
import random
from array import array

import pytest

import veltranefunc as vf
from helpers import assert_same_quad, bits, bits_of, f32

NAN, INF = math.nan, math.inf


def scaled(a, values):
    """Single-precision products: a product of two float32 values is exact as
    a double, so one rounding to float32 gives the float32 product."""
    return list(array("f", [f32(a) * f32(x) for x in values]))


def pattern(values):
    """float32 bit patterns, every NaN as one."""
    return ["nan" if math.isnan(x) else bits(f32(x)) for x in values]


@pytest.mark.parametrize(
    "a, coef_list, expected",
    [
        (2.0, [], []),
        (0.0, [1.5, -2.0], [0.0, -0.0]),
        (-0.0, [1.5, -2.0], [-0.0, 0.0]),
        (0.1, [3.0], [0.30000001192092896]),
        # the factor arrives as inf; inf * 0 is NaN and stays
        (1e39, [0.0, 2.0, -1.0], [NAN, INF, -INF]),
        (NAN, [1.0], [NAN]),
        # overflow and underflow of the product stay as entries
        (1e30, [1e30, 1e-30], [INF, 1.0]),
        (1e-30, [1e-30], [0.0]),
    ],
)
def test_times_coef_list(a, coef_list, expected):
    original = list(coef_list)
    out = vf.times_coef_list(a, coef_list)
    assert coef_list == original
    assert pattern(out) == pattern(expected) == pattern(scaled(a, coef_list))


def test_times_coef_list_list():
    rows = [[1.0], [], [3.0, 4.0]]
    assert vf.times_coef_list_list(2.0, rows) == [[2.0], [], [6.0, 8.0]]
    assert vf.times_coef_list_list(2.0, []) == []
    assert rows == [[1.0], [], [3.0, 4.0]]


@pytest.mark.parametrize(
    "a, index_list, coef_list, expected",
    [
        (2, [5, 2, 5], [1.0, 2.0, 3.0], [2.0, 4.0, 6.0]),
        (0.0, [4, 1], [1.0, -1.0], [0.0, -0.0]),
        (3, [], [], []),
        # mismatched lengths reappear as they are
        (3, [1, 2], [1.0], [3.0]),
        (3, [1], [1.0, 2.0], [3.0, 6.0]),
    ],
)
def test_times_lin(a, index_list, coef_list, expected):
    lin = vf.Lin(index_list, coef_list)
    out = vf.times_lin(a, lin)
    assert out.index_list == index_list
    assert bits_of(out.coef_list) == bits_of(expected)
    assert (lin.index_list, lin.coef_list) == (index_list, coef_list)


@pytest.mark.parametrize(
    "quad, expected_coefs",
    [
        (([], [], []), []),
        (([3, 1], [[3, 4], []], [[1.0, -2.0], []]), [[0.5, -1.0], []]),
        # repeats, unsorted rows and mismatched lengths are copied as they stand
        (([2, 2], [[9, 1]], [[4.0], [1.0], [2.0]]), [[2.0], [0.5], [1.0]]),
    ],
)
def test_times_quad(quad, expected_coefs):
    q = vf.Quad(*quad)
    assert_same_quad(vf.times_quad(0.5, q), (quad[0], quad[1], expected_coefs))
    assert_same_quad(q, quad)


def test_large_inputs_keep_order_and_bits():
    # crosses the pool's grain for one list, for many rows, and both nested
    rng = random.Random(7)
    values = [f32(rng.uniform(-1e3, 1e3)) for _ in range(100_003)]
    a = 0.1
    assert bits_of(vf.times_coef_list(a, values)) == bits_of(scaled(a, values))

    rows = [values[k : k + rng.randrange(1, 40)] for k in range(0, 30_000, 37)]
    rows.insert(5, values[:70_000])
    out = vf.times_coef_list_list(a, rows)
    assert [bits_of(r) for r in out] == [bits_of(scaled(a, r)) for r in rows]

    quad = vf.Quad(list(range(len(rows))), [list(range(len(r))) for r in rows], rows)
    out = vf.times_quad(a, quad)
    assert out.index_list_list == [list(range(len(r))) for r in rows]
    assert bits_of(out.coef_list_list) == [bits_of(scaled(a, r)) for r in rows]
