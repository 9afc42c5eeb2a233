"""expand_bin (veltranefunc_arrays): rows over integer variables rewritten
over their binary digits, as obj_bin expands a linear objective, with each
row's constant."""

import itertools
import math
import os
import re
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import veltranefunc as vf
import veltranefunc_arrays as va
from constraint_cases import csr, energy, form_bits, run_limited
from helpers import assert_no_leak, bits, needs_address_limit


def as_lists(expanded):
    indptr, indices, coefs, offsets = expanded
    return list(indptr), list(indices), list(coefs), list(offsets)


@st.composite
def integer_rows(draw):
    bounds = draw(st.lists(st.tuples(st.integers(-50, 50), st.integers(0, 40)), min_size=1,
                           max_size=5))
    layout = va.layout_bin([lo for lo, _ in bounds], [lo + w for lo, w in bounds])
    coefs = st.one_of(st.integers(-9, 9).map(float), st.floats(-100, 100, width=32))
    rows = [[(v, draw(coefs)) for v in sorted(draw(st.sets(st.integers(0, len(bounds) - 1))))]
            for _ in range(draw(st.integers(0, 4)))]
    return rows, layout


@settings(max_examples=200, deadline=None)
@given(integer_rows())
def test_digits_as_obj_bin_expands_the_row(case):
    rows, layout = case
    indptr, indices, coefs, offsets = as_lists(va.expand_bin(*csr(rows), *layout))
    assert indptr[0] == 0 and len(indptr) == len(rows) + 1 and len(offsets) == len(rows)
    for i, row in enumerate(rows):
        lin = vf.Lin([v for v, _ in row], [a for _, a in row])
        # obj_bin of the row alone: one row per digit, its coefficient on it
        expanded = vf.obj_bin(vf.Quad([], [], []), lin, *layout)
        assert indices[indptr[i]:indptr[i + 1]] == expanded.index_list
        assert [bits(c) for c in coefs[indptr[i]:indptr[i + 1]]] == \
            [bits(c) for row in expanded.coef_list_list for c in row]
        assert offsets[i] == va.obj_bin_constant(vf.Quad([], [], []), lin, layout[2])


def test_integer_equality_through_penalty_eq():
    # 2x - 3y = 1 with x in [-2, 3], y in [1, 4], as a penalty over digits
    layout = va.layout_bin([-2, 1], [3, 4])
    indptr, indices, coefs, offsets = va.expand_bin([0, 2], [0, 1], [2.0, -3.0], *layout)
    assert list(offsets) == [2 * -2 - 3 * 1]
    form, constant = va.penalty_eq(indptr, indices, coefs, [1.0 - offsets[0]], [1.0])
    index_binindptr, variable_A, variable_range = layout
    digits = sum(len(w) for w in variable_A)
    seen = set()
    for bits_ in itertools.product((0, 1), repeat=digits):
        ones = {b for b in range(digits) if bits_[b]}
        x, y = (variable_range[v][0] + sum(w for d, w in enumerate(variable_A[v])
                                           if index_binindptr[v] + d in ones) for v in (0, 1))
        assert energy(form, ones) + Fraction(constant) == (2 * x - 3 * y - 1) ** 2
        seen.add((x, y))
    assert seen == set(itertools.product(range(-2, 4), range(1, 5)))


def test_integer_inequality_through_penalty_ineq():
    # x + 2y <= 5 with x, y in [1, 3]: the bounds shifted by the offset
    layout = va.layout_bin([1, 1], [3, 3])
    indptr, indices, coefs, offsets = va.expand_bin([0, 2], [0, 1], [1.0, 2.0], *layout)
    form, constant, slacks = va.penalty_ineq(indptr, indices, coefs,
                                             [-math.inf], [5 - offsets[0]], [1.0], 100)
    index_binindptr, variable_A, variable_range = layout
    slack_digits = list(range(100, 100 + len(slacks[1][0])))
    for bits_ in itertools.product((0, 1), repeat=4):
        ones = {b for b in range(4) if bits_[b]}
        x, y = (variable_range[v][0] + sum(w for d, w in enumerate(variable_A[v])
                                           if index_binindptr[v] + d in ones) for v in (0, 1))
        met = any(energy(form, ones | {b for b, s in zip(slack_digits, s) if s})
                  + Fraction(constant) == 0
                  for s in itertools.product((0, 1), repeat=len(slack_digits)))
        assert met == (x + 2 * y <= 5)


def test_arrays_and_their_formats():
    layout = ([0, 2], [[1.0, 2.0], [1.0]], [[1.0, 4.0], [0.5, 1.5]])
    indptr, indices, coefs, offsets = va.expand_bin([0, 2, 2], [0, 1], [3.0, 0.25], *layout)
    assert [type(a) for a in (indptr, indices, coefs, offsets)] == [va.Array] * 4
    assert [memoryview(a).format for a in (indptr, indices, coefs, offsets)] == ["Q", "Q", "f", "d"]
    assert as_lists((indptr, indices, coefs, offsets)) == \
        ([0, 3, 3], [0, 1, 2], [3.0, 6.0, 0.25], [3.0 + 0.125, 0.0])
    assert np.asarray(offsets).dtype == np.float64


def test_layout_out_of_order_gives_ascending_digits():
    # variable 0's digits come after variable 1's
    layout = ([5, 0], [[1.0, 2.0], [4.0]], [[0.0], [0.0]])
    indptr, indices, coefs, _ = as_lists(va.expand_bin([0, 2], [0, 1], [1.0, -1.0], *layout))
    assert (indices, coefs) == ([0, 5, 6], [-4.0, 1.0, 2.0])


def test_offset_is_exact():
    # 3 * 0.1f + (-3) * 0.1f cancels exactly; a float32 offset of 1/3 times 3
    layout = ([0, 0, 0], [[], [], []], [[0.1], [0.1], [1 / 3]])
    _, _, _, offsets = va.expand_bin([0, 2, 3], [0, 1, 2], [3.0, -3.0, 3.0], *layout)
    third = Fraction(np.float32(1 / 3).item())
    assert list(offsets) == [0.0, float(3 * third)]


ERRORS = {
    "variable beyond index_binindptr": (([0, 1], [2], [1.0], [0, 1], [[1.0]] * 3, [[0.0]] * 3),
                                        "row 0, position 0: variable 2 is beyond index_binindptr (2 entries)"),
    "variable beyond variable_A": (([0, 1], [1], [1.0], [0, 1], [[1.0]], [[0.0]] * 2),
                                   "row 0, position 0: variable 1 is beyond variable_A (1 entry)"),
    "no offset": (([0, 0, 2], [0, 1], [1.0, 1.0], [0, 1], [[1.0]] * 2, [[0.0], []]),
                  "row 1, position 1: variable 1 has no offset in variable_range"),
    "digits pass the largest index": (([0, 1], [0], [1.0], [2 ** 64 - 1], [[1.0, 2.0]], [[0.0]]),
                                      "row 0, position 0: variable 0 has digits past the largest index 2^64 - 1"),
    "shared digit": (([0, 2], [0, 1], [1.0, 1.0], [0, 1], [[1.0, 2.0], [1.0]], [[0.0]] * 2),
                     "row 0: binary index 1 is a digit of two of its variables"),
    "row out of order": (([0, 2], [1, 0], [1.0, 1.0], [0, 1], [[1.0]] * 2, [[0.0]] * 2),
                         "row 0: indices do not strictly ascend at position 1 (1, then 0)"),
    "indptr end": (([0, 1], [0, 1], [1.0, 1.0], [0, 1], [[1.0]] * 2, [[0.0]] * 2),
                   "indptr ends at 1, not at len(indices) = 2"),
}


@pytest.mark.parametrize("args, message", ERRORS.values(), ids=ERRORS.keys())
def test_errors(args, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        va.expand_bin(*args)


def test_buffers_read_as_sequences():
    layout = va.layout_bin([0, -3, 2], [7, 3, 9])
    args = ([0, 2, 3], [0, 2, 1], [1.5, -2.0, 0.1])
    from_lists = as_lists(va.expand_bin(*args, *layout))
    arrays = (np.array(args[0], np.int64), np.array(args[1], np.uint32),
              np.array(args[2], np.float64), np.array(layout[0], np.int64))
    assert as_lists(va.expand_bin(*arrays, *layout[1:])) == from_lists
    # the result feeds back in
    again = va.expand_bin(*args, *layout)
    form = va.penalty_eq(*again[:3], [0.0, 0.0], [1.0, 1.0])
    assert form_bits(form[0]) == form_bits(va.penalty_eq(*from_lists[:3], [0.0, 0.0], [1.0, 1.0])[0])


def test_no_leak():
    layout = va.layout_bin([0, -3], [7, 3])
    args = ([0, 2], [0, 1], [1.5, -2.0], *layout)
    assert_no_leak(lambda: va.expand_bin(*args), *args)
    bad = ([0, 1], [5], [1.0], *layout)
    assert_no_leak(lambda: va.expand_bin(*bad), *bad)


@needs_address_limit
@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="the sanitizers reserve terabytes of address space")
def test_rows_that_do_not_fit_raise_memory_error():
    # 1000 rows over the same 1000 variables of 1000 digits each: a billion
    # digits, 12 GB
    setup = """
        n = 1000
        indptr = np.arange(0, n * n + 1, n)
        indices = np.tile(np.arange(n), n)
        coefs = np.ones(n * n, np.float32)
        layout = (np.arange(n) * n, np.ones((n, n), np.float32), np.zeros((n, 1), np.float32))
    """
    outcome = run_limited(setup, "va.expand_bin(indptr, indices, coefs, *layout)", 256 << 20)
    assert outcome.startswith("MemoryError: expand_bin: the result needs "), outcome
