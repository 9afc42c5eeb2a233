"""obj_bin_constant (veltranefunc_arrays): the constant obj_bin drops, summed
without rounding until the end."""

import math
import re
from fractions import Fraction

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from helpers import Touch, assert_no_leak, f32, index_error, quad_tuple, raises_native_failure
from veltranefunc import Lin, Quad, obj_bin
from veltranefunc_arrays import obj_bin_constant


def exact_constant(quad, lin, R):
    """The constant as an exact fraction of the float32 inputs, rounded once."""
    total = Fraction(0)
    for r, cols, coefs in zip(*quad_tuple(quad)):
        for c, q in zip(cols, coefs):
            total += Fraction(q) * Fraction(R[r][0]) * Fraction(R[c][0])
    for v, L in zip(lin.index_list, lin.coef_list):
        total += Fraction(L) * Fraction(R[v][0])
    return float(total)


SPECIFIED = {
    "empty": (Quad([], [], []), Lin([], []), [], 0.0),
    "worked example of obj_bin: 3x + x^2 at x = 1": (
        Quad([0], [[0]], [[1.0]]), Lin([0], [3.0]), [[1.0]], 4.0),
    "cross terms both ways, repeated column, lin": (
        Quad([0, 1], [[1, 1, 0], [0]], [[2.0, 1.0, -1.0], [0.5]]), Lin([0, 1], [3.0, -2.0]),
        [[2.0, 99.0], [-3.0]], 2 * 2 * -3 + 1 * 2 * -3 - 1 * 2 * 2 + 0.5 * -3 * 2 + 3 * 2 + -2 * -3),
    "lin variable without quad row": (Quad([], [], []), Lin([4], [1.5]), [[0.0]] * 4 + [[2.0]], 3.0),
    # 2^100 + 1 - 2^100, in that order: a running double sum gives 0
    "cancellation of huge terms": (
        Quad([0, 1, 2], [[0], [1], [2]], [[2.0 ** 50], [1.0], [-(2.0 ** 50)]]), Lin([], []),
        [[2.0 ** 25], [1.0], [2.0 ** 25]], 1.0),
    # three float32 factors need 72 bits: the product is not a double
    "a product a double cannot hold": (
        Quad([0], [[1]], [[f32(1 + 2 ** -23)]]), Lin([], []),
        [[f32(1 + 2 ** -23)], [f32(1 + 2 ** -22)]],
        float(Fraction(1 + 2 ** -23) ** 2 * Fraction(1 + 2 ** -22))),
    "infinite coefficient": (Quad([0], [[0]], [[math.inf]]), Lin([], []), [[1.0]], math.inf),
    "infinity times zero offset": (Quad([0], [[0]], [[math.inf]]), Lin([], []), [[0.0]], math.nan),
    "opposite infinities": (
        Quad([0], [[0]], [[math.inf]]), Lin([0], [-math.inf]), [[1.0]], math.nan),
}


@pytest.mark.parametrize("quad, lin, R, expected", SPECIFIED.values(), ids=SPECIFIED.keys())
def test_specified_constants(quad, lin, R, expected):
    result = obj_bin_constant(quad, lin, R)
    assert type(result) is float
    if math.isnan(expected):
        assert math.isnan(result)
    else:
        assert result == expected
        if math.isfinite(expected):
            assert result == exact_constant(quad, lin, R)


def test_keywords():
    assert obj_bin_constant(variable_range=[[2.0]], lin=Lin([0], [1.0]),
                            quad=Quad([0], [[0]], [[1.0]])) == 6.0


float32s = st.floats(width=32, allow_nan=False, allow_infinity=False)


@st.composite
def objectives(draw):
    n = draw(st.integers(1, 5))
    variables = st.integers(0, n - 1)
    rows = sorted(draw(st.sets(variables)))
    cols = [draw(st.lists(variables, max_size=5)) for _ in rows]
    coefs = [[draw(float32s) for _ in c] for c in cols]
    lin_vars = sorted(draw(st.sets(variables)))
    R = [[draw(float32s)] for _ in range(n)]
    return Quad(rows, cols, coefs), Lin(lin_vars, [draw(float32s) for _ in lin_vars]), R


@settings(max_examples=300, deadline=None)
@given(objectives())
def test_correctly_rounded_over_the_whole_float32_range(instance):
    assert obj_bin_constant(*instance) == exact_constant(*instance)


def test_order_does_not_matter():
    # the same terms in two row orders, with cancellations a running sum loses
    values = [3.0e38, 1.0, -3.0e38, 1e-30, 7.0, -1e-30]
    R = [[1.0]] + [[v] for v in values]
    forward = Lin(list(range(1, 7)), [1.0] * 6)
    reverse = Quad([0], [[6, 5, 4, 3, 2, 1]], [[1.0] * 6])
    assert obj_bin_constant(Quad([], [], []), forward, R) == \
        obj_bin_constant(reverse, Lin([], []), R) == 8.0


# Failures shared with obj_bin on the same arguments: the same message.
DIAG = Quad([0], [[0]], [[1.0]])
EMPTY_LIN = Lin([], [])
EMPTY_QUAD = Quad([], [], [])
SHARED_FAILURES = {
    "diagonal row beyond variable_range": (
        Quad([1], [[1]], [[1.0]]), EMPTY_LIN, [[0.0]], 1, 1),
    "empty variable_range of a diagonal row": (DIAG, EMPTY_LIN, [[]], 0, 0),
    "off-diagonal row beyond variable_range": (Quad([1], [[0]], [[1.0]]), EMPTY_LIN, [[0.0]], 1, 1),
    "empty variable_range of a column": (Quad([0], [[1]], [[1.0]]), EMPTY_LIN, [[0.0], []], 0, 0),
    "fewer column rows than rows": (
        Quad([0, 1], [[0]], [[1.0], [1.0]]), EMPTY_LIN, [[0.0]] * 2, 1, 1),
    "fewer coefficient rows than rows": (
        Quad([0, 1], [[0], [1]], [[1.0]]), EMPTY_LIN, [[0.0]] * 2, 1, 1),
    "short coefficient row": (Quad([0], [[0, 1]], [[1.0]]), EMPTY_LIN, [[0.0]] * 2, 1, 1),
    "lin short of coefficients, joint step": (DIAG, Lin([0], []), [[0.0]], 0, 0),
}


@pytest.mark.parametrize("quad, lin, R, length, index", SHARED_FAILURES.values(),
                         ids=SHARED_FAILURES.keys())
def test_failures_as_obj_bin(quad, lin, R, length, index):
    with raises_native_failure(index_error(length, index)):
        obj_bin_constant(quad, lin, R)
    with raises_native_failure(index_error(length, index)):
        obj_bin(quad, lin, [0] * len(R), [[1.0]] * len(R), R)


# obj_bin reads no offset for a linear term (it only scales the digits), but
# the constant needs one.
LIN_FAILURES = {
    "lin variable beyond variable_range": (EMPTY_QUAD, Lin([2], [1.0]), [[0.0]] * 2, 2, 2),
    "lin variable with an empty variable_range": (EMPTY_QUAD, Lin([0], [1.0]), [[]], 0, 0),
    "lin short of coefficients, linear-only step": (
        EMPTY_QUAD, Lin([0, 1], [1.0]), [[0.0]] * 2, 1, 1),
}


@pytest.mark.parametrize("quad, lin, R, length, index", LIN_FAILURES.values(),
                         ids=LIN_FAILURES.keys())
def test_offsets_of_linear_terms_are_needed(quad, lin, R, length, index):
    with raises_native_failure(index_error(length, index)):
        obj_bin_constant(quad, lin, R)


ARGUMENT_ERRORS = {
    "variable_range str": ((DIAG, EMPTY_LIN, "1"), "argument 'variable_range': "),
}


@pytest.mark.parametrize("args, message", ARGUMENT_ERRORS.values(), ids=ARGUMENT_ERRORS.keys())
def test_argument_errors(args, message):
    with pytest.raises(TypeError, match=re.escape(message)):
        obj_bin_constant(*args)


def test_quad_cannot_change_while_offsets_convert():
    quad = Quad([0], [[0]], [[2.0]])

    def replace_rows():
        quad.coef_list_list = [[5.0]]

    with pytest.raises(RuntimeError, match="Already borrowed"):
        obj_bin_constant(quad, EMPTY_LIN, [[Touch(replace_rows, 3)]])
    assert quad.coef_list_list == [[2.0]]
    assert obj_bin_constant(quad, EMPTY_LIN, [[3.0]]) == 18.0


@pytest.mark.parametrize("fails", [False, True])
def test_no_leak(fails):
    quad = Quad([0, 1], [[0, 1, 2], [0]], [[1.0, 2.0, 3.0], [4.0]])
    lin = Lin([0, 3], [1.0, 2.0])
    R = [[1.0], [0.0], [2.0]] + ([] if fails else [[2.0]])
    assert_no_leak(lambda: obj_bin_constant(quad, lin, R), quad, lin, R, repeat=2000)
