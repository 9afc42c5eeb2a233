"""Squares of a Lin in the triangular row layout: pow_lin (the serial
reference), pow_lin_parallel (worker threads) and pow_cond_bin (binary
variables plus a constant)."""

import math
import random

import pytest

import veltranefunc as vf
from helpers import (
    add,
    assert_no_leak,
    assert_same_quad,
    bits_of,
    f32,
    index_error,
    mul,
    quad_tuple,
    raises_native_failure,
)

SQUARES = [vf.pow_lin, vf.pow_lin_parallel]
FAILED_RESULT = "expected a successful result, but got an error: "


def square_reference(index_list, coef_list, diagonal=lambda a: mul(a, a)):
    """The triangular rows, in single precision, one rounding per operation."""
    n = len(index_list)
    rows = [index_list[i:] for i in range(n)]
    coefs = []
    for i in range(n):
        twice = add(coef_list[i], coef_list[i])
        coefs.append([diagonal(coef_list[i])] + [mul(twice, b) for b in coef_list[i + 1 : n]])
    return list(index_list), rows, coefs


def cond_bin_reference(index_list, coef_list, c):
    d = add(f32(c), f32(c))
    return square_reference(index_list, coef_list, lambda a: mul(a, add(a, d)))


def random_lin(rng, n, special=False):
    """Unsorted indices with repeats; float32 coefficients over a wide range,
    with signed zeros, infinities, NaN and subnormals when `special`."""
    index_list = [rng.randrange(3 * n + 1) for _ in range(n)]
    coef_list = [f32(rng.uniform(-1, 1) * 10.0 ** rng.randint(-20, 20)) for _ in range(n)]
    if special:
        for value in (-0.0, 0.0, math.inf, -math.inf, math.nan, 1e-45, -3e38):
            if n:
                coef_list[rng.randrange(n)] = value
    return vf.Lin(index_list, coef_list)


@pytest.mark.parametrize("square", SQUARES)
@pytest.mark.parametrize(
    "index_list, coef_list, expected",
    [
        ([], [], ([], [], [])),
        ([7], [3.0], ([7], [[7]], [[9.0]])),
        ([1, 3], [2.0, -1.5], ([1, 3], [[1, 3], [3]], [[4.0, -6.0], [2.25]])),
        # zero coefficients give zero entries, never missing ones
        ([0, 1], [0.0, 1.0], ([0, 1], [[0, 1], [1]], [[0.0, 0.0], [1.0]])),
        # positions are taken as they stand: a repeated index is not merged
        ([5, 5], [1.0, 2.0], ([5, 5], [[5, 5], [5]], [[1.0, 4.0], [4.0]])),
        ([9, 2], [1.0, 2.0], ([9, 2], [[9, 2], [2]], [[1.0, 4.0], [4.0]])),
        # the square overflows to inf and is stored as is
        (
            [0, 1],
            [2e19, 1e-19],
            (
                [0, 1],
                [[0, 1], [1]],
                [[math.inf, mul(add(f32(2e19), f32(2e19)), f32(1e-19))], [mul(f32(1e-19), f32(1e-19))]],
            ),
        ),
        # the doubling overflows before the product: inf * tiny is inf
        ([0, 1], [3e38, 1e-30], ([0, 1], [[0, 1], [1]], [[math.inf, math.inf], [0.0]])),
        # surplus coefficients are ignored
        ([4], [0.5, 99.0], ([4], [[4]], [[0.25]])),
    ],
)
def test_square_cases(square, index_list, coef_list, expected):
    assert_same_quad(square(vf.Lin(index_list, coef_list)), expected)


@pytest.mark.parametrize("n", [1, 2, 5, 40])
def test_pow_lin_matches_single_precision_reference(n):
    lin = random_lin(random.Random(n), n)
    assert_same_quad(vf.pow_lin(lin), square_reference(lin.index_list, lin.coef_list))


@pytest.mark.parametrize("n", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 31, 64, 101, 257, 300])
def test_parallel_square_is_bit_identical_to_serial(n):
    rng = random.Random(1000 + n)
    for special in (False, True):
        lin = random_lin(rng, n, special)
        expected = quad_tuple(vf.pow_lin(lin))
        parallel = vf.pow_lin_parallel(lin)
        assert parallel.index_list == expected[0]
        assert parallel.index_list_list == expected[1]
        assert bits_of(parallel.coef_list_list) == bits_of(expected[2])


@pytest.mark.parametrize(
    "index_list, coef_list, c, expected_coefs",
    [
        # (x0 + x1 - 1)^2 without its constant
        ([0, 1], [1.0, 1.0], -1.0, [[-1.0, 2.0], [-1.0]]),
        # 3*(3 + 1), (3 + 3)*(-2), -2*(-2 + 1)
        ([2, 4], [3.0, -2.0], 0.5, [[12.0, -12.0], [2.0]]),
        # factored diagonal: 3*(3 + 2.2) rounds to 15.599999..., whereas
        # 3*3 + 2.2*3 would round to 15.600000...
        ([0], [3.0], 1.1, [[f32(15.59999942779541)]]),
        # d = c + c overflows to inf even where c alone would not
        ([0], [1.0], 2e38, [[math.inf]]),
        # a = -0.0 with c = 0: -0 * (-0 + 0) is -0, unlike pow_lin's +0
        ([0], [-0.0], 0.0, [[-0.0]]),
        ([0], [-0.0], -0.0, [[0.0]]),
    ],
)
def test_pow_cond_bin_cases(index_list, coef_list, c, expected_coefs):
    quad = vf.pow_cond_bin(vf.Lin(index_list, coef_list), c)
    rows = [index_list[i:] for i in range(len(index_list))]
    assert_same_quad(quad, (index_list, rows, expected_coefs))


@pytest.mark.parametrize("c", [0.0, -1.0, 0.1, 1e-3, 123.456, -7e30])
def test_pow_cond_bin_matches_reference(c):
    lin = random_lin(random.Random(7), 23)
    assert_same_quad(
        vf.pow_cond_bin(lin, c), cond_bin_reference(lin.index_list, lin.coef_list, c)
    )


def test_pow_cond_bin_with_zero_constant_has_the_values_of_pow_lin():
    lin = random_lin(random.Random(3), 30)
    # no -0.0 among the coefficients, so the values agree bit for bit
    assert_same_quad(vf.pow_cond_bin(lin, 0.0), vf.pow_lin(lin))


@pytest.mark.parametrize("c", [0.0, 2.5, -math.inf])
def test_pow_cond_bin_of_empty_lin(c):
    assert_same_quad(vf.pow_cond_bin(vf.Lin([], []), c), ([], [], []))


def test_pow_cond_bin_converts_c_even_for_an_empty_lin():
    with pytest.raises(TypeError, match="^argument 'c': "):
        vf.pow_cond_bin(vf.Lin([], []), "x")


SERIAL = [vf.pow_lin, lambda lin: vf.pow_cond_bin(lin, 0.5)]


@pytest.mark.parametrize("square", SERIAL + [vf.pow_lin_parallel])
@pytest.mark.parametrize("n, length", [(1, 0), (2, 1), (3, 2), (4, 3), (6, 5), (4, 1), (3, 0)])
def test_short_coefficient_list_fails_and_leaves_the_input(square, n, length):
    index_list = list(range(10, 10 + n))
    coef_list = [1.5] * length
    lin = vf.Lin(index_list, coef_list)
    # Row 0 is the first row filled and reads every coefficient, so the first
    # one missing is at `length` ...
    message = index_error(length, length)
    if square is vf.pow_lin_parallel:
        if n % 2:
            # ... except that the parallel square fills the middle row first,
            # on the calling thread, which reads from n // 2 on;
            message = index_error(length, max(length, n // 2))
        else:
            # otherwise the first worker fails on row 0, and its failure comes
            # back as a failed result.
            message = FAILED_RESULT + message
    with raises_native_failure(message):
        square(lin)
    assert lin.index_list == index_list
    assert lin.coef_list == coef_list


def test_failing_parallel_square_does_not_leak():
    lin = vf.Lin(list(range(8)), [1.0] * 7)
    assert_no_leak(lambda: vf.pow_lin_parallel(lin), lin, repeat=300)


def test_parallel_square_does_not_leak():
    lin = vf.Lin(list(range(9)), [0.5] * 9)
    assert_no_leak(lambda: vf.pow_lin_parallel(lin), lin, repeat=300)
