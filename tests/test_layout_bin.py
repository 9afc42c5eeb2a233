"""layout_bin (veltranefunc_arrays): the bounded binary encoding of integer
variables, in the three tables obj_bin takes."""

import itertools
import re

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from helpers import Touch, assert_no_leak
from veltranefunc import Lin, Quad, obj_bin
from veltranefunc_arrays import layout_bin


def reachable(weights, lower):
    """Every value lower + (a sum of a subset of the weights)."""
    return {lower + sum(w for w, bit in zip(weights, bits) if bit)
            for bits in itertools.product((0, 1), repeat=len(weights))}


SPECIFIED = {
    "no variables": ([], [], ([], [], [])),
    "lower == upper: no digits, next variable starts at the same index": (
        [4, 0], [4, 1], ([0, 0], [[], [1.0]], [[4.0, 4.0], [0.0, 1.0]])),
    "range 1": ([0], [1], ([0], [[1.0]], [[0.0, 1.0]])),
    "range 2: last weight 1": ([0], [2], ([0], [[1.0, 1.0]], [[0.0, 2.0]])),
    "range 7: powers only": ([0], [7], ([0], [[1.0, 2.0, 4.0]], [[0.0, 7.0]])),
    "range 8: last weight 1 after 1, 2, 4": ([0], [8], ([0], [[1.0, 2.0, 4.0, 1.0]], [[0.0, 8.0]])),
    "range 13 from -3: last weight 6": (
        [-3], [10], ([0], [[1.0, 2.0, 4.0, 6.0]], [[-3.0, 10.0]])),
    "consecutive runs in variable order": (
        [0, 2, -1], [3, 3, 1], ([0, 2, 3], [[1.0, 2.0], [1.0], [1.0, 1.0]],
                                [[0.0, 3.0], [2.0, 3.0], [-1.0, 1.0]])),
    "floats with integer values, numpy numbers": (
        [np.int64(-2), 1.0], [np.float32(1.0), np.int8(5)],
        ([0, 2], [[1.0, 2.0], [1.0, 2.0, 1.0]], [[-2.0, 1.0], [1.0, 5.0]])),
    "range 2^24, exactly held": (
        [0], [2 ** 24], ([0], [[float(2 ** d) for d in range(24)] + [1.0]], [[0.0, 2.0 ** 24]])),
    "range 2^25 between bounds of magnitude 2^24": (
        [-2 ** 24], [2 ** 24],
        ([0], [[float(2 ** d) for d in range(25)] + [1.0]], [[-2.0 ** 24, 2.0 ** 24]])),
    "largest bounds": (
        [-2 ** 62], [2 ** 62],
        ([0], [[float(2 ** d) for d in range(63)] + [1.0]], [[-2.0 ** 62, 2.0 ** 62]])),
}


@pytest.mark.parametrize("lower, upper, expected", SPECIFIED.values(), ids=SPECIFIED.keys())
def test_specified_layouts(lower, upper, expected):
    assert layout_bin(lower, upper) == expected
    assert layout_bin(upper_list=upper, lower_list=lower) == expected


@settings(max_examples=200, deadline=None)
@given(st.lists(st.tuples(st.integers(-40, 40), st.integers(0, 70)), max_size=4))
def test_every_integer_of_the_range_and_nothing_else(bounds):
    lower = [lo for lo, _ in bounds]
    upper = [lo + width for lo, width in bounds]
    index_binindptr, variable_A, variable_range = layout_bin(lower, upper)
    start = 0
    for v, (lo, hi) in enumerate(zip(lower, upper)):
        weights = variable_A[v]
        assert index_binindptr[v] == start
        start += len(weights)
        assert variable_range[v] == [lo, hi]
        assert reachable(weights, lo) == set(range(lo, hi + 1))
        # as few digits as the range needs: bit_length(width) of them
        assert len(weights) == (hi - lo).bit_length()
        assert all(w >= 1 for w in weights)


def test_obj_bin_takes_the_tables():
    # x in [-1, 4]: x^2 over its digits, checked at every assignment
    index_binindptr, variable_A, variable_range = layout_bin([-1], [4])
    qubo = obj_bin(Quad([0], [[0]], [[1.0]]), Lin([], []), index_binindptr, variable_A,
                   variable_range)
    weights = variable_A[0]
    seen = {}
    for bits in itertools.product((0, 1), repeat=len(weights)):
        x = -1 + sum(w * b for w, b in zip(weights, bits))
        energy = sum(c for u, cols, coefs in zip(qubo.index_list, qubo.index_list_list,
                                                  qubo.coef_list_list) if bits[u]
                     for w, c in zip(cols, coefs) if bits[w])
        seen[x] = energy - x * x
    assert set(seen) == set(range(-1, 5))
    assert set(seen.values()) == {-1.0}  # the dropped constant, R^2


def variable_error(v, text):
    return pytest.raises(ValueError, match=re.escape(f"variable {v}: {text}") + "$")


FAILURES = {
    "lower above upper": ([0, 5], [1, 4], 1, "lower bound 5 is above upper bound 4"),
    "lower not an integer": ([0.5], [3], 0, "lower bound 0.5 is not an integer"),
    "upper not an integer": ([0, 0], [1, 2.25], 1, "upper bound 2.25 is not an integer"),
    "NaN": ([float("nan")], [3], 0, "lower bound nan is not an integer"),
    "infinite": ([0], [float("inf")], 0, "upper bound inf is not an integer"),
    "bound not exact in single precision": (
        [0], [2 ** 24 + 1], 0, "upper bound 16777217 is not exact in single precision"),
    "negative bound not exact": (
        [-(2 ** 25) - 2], [0], 0, "lower bound -33554434 is not exact in single precision"),
    "int past 64 bits": ([2 ** 70], [2 ** 70], 0, "lower bound 1180591620717411303424 "
                                                  "is beyond 2^62 in magnitude"),
    "bound past 2^62": ([0], [2 ** 63], 0, "upper bound 9223372036854775808 "
                                           "is beyond 2^62 in magnitude"),
    "last weight not exact": (
        [0], [3 * 2 ** 24], 0,
        "the digit weight 16777217 of the range 50331648 is not exact in single precision"),
}


@pytest.mark.parametrize("lower, upper, v, text", FAILURES.values(), ids=FAILURES.keys())
def test_bad_bounds_name_the_variable(lower, upper, v, text):
    with variable_error(v, text):
        layout_bin(lower, upper)


def test_lists_of_different_lengths():
    with pytest.raises(ValueError, match="^lower_list has 2 bounds but upper_list has 1$"):
        layout_bin([0, 1], [2])


ARGUMENT_ERRORS = {
    "str": (("01", [1, 1]), "argument 'lower_list': a str cannot be converted into a vector"),
    "not a sequence": (([0], 5), "argument 'upper_list': 'int' object cannot be converted "
                                 "to 'Sequence'"),
    "item not a number": (([0], [None]), "argument 'upper_list': must be real number, "
                                         "not NoneType"),
}


@pytest.mark.parametrize("args, message", ARGUMENT_ERRORS.values(), ids=ARGUMENT_ERRORS.keys())
def test_argument_errors(args, message):
    with pytest.raises(TypeError, match=re.escape(message)):
        layout_bin(*args)


def test_python_code_in_a_bound_runs_once_and_its_error_passes():
    calls = []
    assert layout_bin([Touch(lambda: calls.append(1), 2)], [5]) == (
        [0], [[1.0, 2.0]], [[2.0, 5.0]])
    assert calls == [1]

    def fail():
        raise KeyError("from __index__")

    with pytest.raises(KeyError, match="from __index__"):
        layout_bin([Touch(fail)], [5])


@pytest.mark.parametrize("fails", [False, True])
def test_no_leak(fails):
    lower = [0, -3, 2]
    upper = [7, 10, 1 if fails else 9]
    assert_no_leak(lambda: layout_bin(lower, upper), lower, upper, repeat=2000)
