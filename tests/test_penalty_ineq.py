"""penalty_ineq (veltranefunc_arrays): inequality rows over binary variables,
each row with room given a slack over binary digits, penalised as
equalities; checked by enumerating every assignment."""

import array
import itertools
import math
import os
import re
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import veltranefunc_arrays as va
from constraint_cases import csr, energy, form_bits, run_limited
from helpers import assert_no_leak, needs_address_limit

INF = math.inf


def row_values(row):
    least = sum(a for _, a in row if a < 0)
    greatest = sum(a for _, a in row if a > 0)
    return least, greatest


def decode(ones, slack_layout, rows):
    """Each row's slack at the binary assignment `ones`, through decode_bin."""
    index_binindptr, variable_A, variable_range = slack_layout
    digits = sorted({index_binindptr[v] + d for v in range(len(rows))
                     for d in range(len(variable_A[v]))})
    labels = [(0, b) for b in digits]
    names = [[0, b] for b in range(max(digits, default=-1) + 1)]
    sample = np.array([[int(b in ones) for b in digits]], np.int8)
    return list(np.asarray(va.decode_bin(sample, labels, names, *slack_layout))[0])


@st.composite
def inequality_rows(draw):
    rows, lower, upper = [], [], []
    for _ in range(draw(st.integers(1, 3))):
        indices = sorted(draw(st.sets(st.integers(0, 4), max_size=4)))
        row = [(i, draw(st.integers(-4, 4))) for i in indices]
        least, greatest = row_values(row)
        lo = draw(st.one_of(st.just(-INF), st.integers(least - 2, greatest + 1)))
        hi = draw(st.one_of(st.just(INF), st.integers(least - 1, greatest + 2)))
        rows.append(row)
        lower.append(lo)
        upper.append(hi)
    return rows, lower, upper


def feasible(row, lo, hi, ones):
    value = sum(a for i, a in row if i in ones)
    return lo <= value <= hi


@settings(max_examples=150, deadline=None)
@given(inequality_rows(), st.lists(st.sampled_from([1.0, 2.0, 0.5]), min_size=3, max_size=3))
def test_zero_penalty_exactly_where_the_rows_hold(case, weights):
    rows, lower, upper = case
    weights = weights[:len(rows)]
    impossible = [i for i, (row, lo, hi) in enumerate(zip(rows, lower, upper))
                  if lo > hi or lo > row_values(row)[1] or hi < row_values(row)[0]]
    args = (*csr(rows), lower, upper, weights, 10)
    if impossible:
        with pytest.raises(ValueError, match=f"^row {impossible[0]}: "):
            va.penalty_ineq(*args)
        return
    form, constant, slack_layout = va.penalty_ineq(*args)
    index_binindptr, variable_A, _ = slack_layout
    slack_digits = [b for v in range(len(rows))
                    for b in range(index_binindptr[v], index_binindptr[v] + len(variable_A[v]))]
    assert slack_digits == list(range(10, 10 + len(slack_digits)))
    for x in itertools.product((0, 1), repeat=5):
        ones = {i for i in range(5) if x[i]}
        holds = all(feasible(r, lo, hi, ones) for r, lo, hi in zip(rows, lower, upper))
        best = None
        for s in itertools.product((0, 1), repeat=len(slack_digits)):
            both = ones | {b for b, bit in zip(slack_digits, s) if bit}
            value = energy(form, both) + Fraction(constant)
            assert value >= 0
            if value == 0:
                best = both
        assert (best is not None) == holds, (x, rows, lower, upper)
        if best is None:
            continue
        # the slack that meets the rows is each row's room
        for v, (slack, row, lo, hi) in enumerate(zip(decode(best, slack_layout, rows), rows,
                                                       lower, upper)):
            value = sum(a for i, a in row if i in ones)
            least, greatest = row_values(row)
            if not variable_A[v]:
                assert slack == 0
            elif hi < greatest:
                assert slack == hi - value
            else:
                assert slack == value - lo


def formed_rows(rows, lower, upper, slack_layout):
    """The equality rows penalty_ineq penalises, from its slack rule."""
    index_binindptr, variable_A, _ = slack_layout
    out, rhs = [], []
    for v, (row, lo, hi) in enumerate(zip(rows, lower, upper)):
        least, greatest = row_values(row)
        if lo <= least and hi >= greatest:
            continue
        sign = 1.0 if hi < greatest else -1.0
        digits = [(index_binindptr[v] + d, sign * w) for d, w in enumerate(variable_A[v])]
        out.append(sorted(row + digits))
        rhs.append(hi if hi < greatest else lo)
    return out, rhs


RULE = {
    # rows, lower, upper, slack weights per row, slack ranges per row
    "upper only: room below it": ([[(0, 3), (1, 5)]], [-INF], [6], [[1.0, 2.0, 3.0]], [6]),
    "lower only: room above it": ([[(0, 3), (1, 5)]], [2], [INF], [[1.0, 2.0, 3.0]], [6]),
    "both bind": ([[(0, 3), (1, 5)]], [2], [6], [[1.0, 2.0, 1.0]], [4]),
    "lower below the least value is no bound": ([[(0, -3), (1, 5)]], [-9], [4], [[1.0, 2.0, 4.0]], [7]),
    "met by every assignment: nothing": ([[(0, 3), (1, 5)]], [0], [8], [[]], [0]),
    "bounds that meet: an equality": ([[(0, 3), (1, 5)]], [5], [5], [[]], [0]),
    "clipped bounds that meet": ([[(0, 3), (1, 5)]], [8], [INF], [[]], [0]),
    "empty row, no bounds": ([[]], [-INF], [INF], [[]], [0]),
    "empty row, bounds around 0": ([[]], [-1], [3], [[]], [0]),
}


@pytest.mark.parametrize("rows, lower, upper, weights, ranges", RULE.values(), ids=RULE.keys())
def test_slack_rule(rows, lower, upper, weights, ranges):
    form, constant, slack_layout = va.penalty_ineq(*csr(rows), lower, upper, [1.0] * len(rows), 7)
    assert slack_layout == ([7] * len(rows), weights, [[0.0, float(m)] for m in ranges])
    formed, rhs = formed_rows(rows, lower, upper, slack_layout)
    expected = va.penalty_eq(*csr(formed), rhs, [1.0] * len(formed))
    assert form_bits(form) == form_bits(expected[0])
    assert constant == expected[1]


def test_slacks_numbered_in_row_order_and_merged_into_rows():
    # slacks start below the last row's variables: their digits sit inside it
    rows = [[(0, 2), (1, 3)], [(0, 1), (1, 1)], [(2, 4), (12, 1), (20, 2)]]
    lower, upper = [-INF, 1, -INF], [4, 1, 3]
    form, constant, slack_layout = va.penalty_ineq(*csr(rows), lower, upper, [1.0, 2.0, 3.0], 5)
    assert slack_layout == ([5, 8, 8], [[1.0, 2.0, 1.0], [], [1.0, 2.0]],
                            [[0.0, 4.0], [0.0, 0.0], [0.0, 3.0]])
    formed, rhs = formed_rows(rows, lower, upper, slack_layout)
    assert formed[2] == [(2, 4), (8, 1.0), (9, 2.0), (12, 1), (20, 2)]
    expected = va.penalty_eq(*csr(formed), rhs, [1.0, 2.0, 3.0])
    assert form_bits(form) == form_bits(expected[0])
    assert constant == expected[1] == 16 + 2 + 27


ERRORS = {
    "coefficient not an integer": (([0, 1], [0], [1.5], [0], [1], [1.0], 5),
                                   "row 0: coefficient 1.5 at position 0 is not an integer"),
    "coefficient not exact in single precision": (
        ([0, 2], [0, 1], [1, 2 ** 24 + 1], [0], [1], [1.0], 5),
        "row 0: coefficient 16777217 at position 1 is not exact in single precision"),
    "coefficient too large": (([0, 1], [0], [2.0 ** 63], [0], [1], [1.0], 5),
                              "row 0: coefficient 9223372036854775808 at position 0 is beyond "
                              "2^62 in magnitude"),
    "bound not an integer": (([0, 1], [0], [1], [0.5], [1], [1.0], 5),
                             "row 0: lower bound 0.5 is not an integer"),
    "NaN bound": (([0, 1], [0], [1], [0], [math.nan], [1.0], 5),
                  "row 0: upper bound nan is not an integer"),
    "bound not exact in single precision": (
        ([0, 1, 2], [0, 1], [1, 1], [0, 0], [1, 2 ** 25 + 1], [1.0, 1.0], 5),
        "row 1: upper bound 33554433 is not exact in single precision"),
    "lower above upper": (([0, 1], [0], [1], [1], [0], [1.0], 5),
                          "row 0: lower bound 1 is above upper bound 0"),
    "lower above the greatest value": (([0, 2], [0, 1], [2, -1], [3], [INF], [1.0], 5),
                                       "row 0: lower bound 3 is above 2, the greatest value of the row"),
    "upper below the least value": (([0, 0, 2], [0, 1], [2, -1], [0, -INF], [0, -2], [1.0, 1.0], 5),
                                    "row 1: upper bound -2 is below -1, the least value of the row"),
    "lower bound +inf": (([0, 1], [0], [1], [INF], [INF], [1.0], 5),
                         "row 0: lower bound inf is above 1, the greatest value of the row"),
    "slack digit is a variable": (([0, 2], [0, 6], [1, 2], [-INF], [2], [1.0], 5),
                                  "slack_start: slack digit 6 (digits 5 to 6) is a variable of row 0"),
    "slack digits pass the largest index": (
        ([0, 2], [0, 1], [1, 2], [-INF], [2], [1.0], 2 ** 64 - 1),
        "slack_start: the 2 slack digits from 18446744073709551615 pass the largest index 2^64 - 1"),
    "last slack weight not exact in single precision": (
        ([0, 3], [0, 1, 2], [-2 ** 25, -2 ** 24, 4], [-INF], [2], [1.0], 5),
        "row 0: the digit weight 16777219 of the slack range 50331650 is not exact in single "
        "precision"),
    "row values pass 2^63": (([0, 2], [0, 1], [2 ** 62, 2 ** 62], [-INF], [1], [1.0], 5),
                             "row 0: its values pass 2^63 in magnitude"),
    "slack range beyond 2^63": (
        ([0, 3], [0, 1, 2], [-2 ** 62, -2 ** 62, 2 ** 62], [-INF], [2 ** 62 - 2 ** 38], [1.0], 5),
        "row 0: the slack range 13835057780404256768 is beyond 2^63"),
    "lengths": (([0, 1], [0], [1], [0, 0], [1], [1.0], 5),
                "lower has 2 entries but indptr describes 1 row"),
    "row out of order": (([0, 2], [1, 0], [1, 1], [0], [1], [1.0], 5),
                         "row 0: indices do not strictly ascend at position 1 (1, then 0)"),
}


@pytest.mark.parametrize("args, message", ERRORS.values(), ids=ERRORS.keys())
def test_errors(args, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        va.penalty_ineq(*args)


def test_buffers_read_as_sequences():
    rows = [[(0, 3), (2, -4), (5, 7)], [(1, 1), (2, 2)], [(0, 5), (4, 1)]]
    indptr, indices, coefs = csr(rows)
    lower, upper = [-INF, 1, 2], [4, INF, 3]
    from_lists = va.penalty_ineq(indptr, indices, coefs, lower, upper, [1.0, 2.0, 0.5], 6)
    for convert in (lambda x, t: np.array(x, t), lambda x, t: array.array(np.dtype(t).char, x)):
        from_buffers = va.penalty_ineq(
            convert(indptr, np.int32), convert(indices, np.uint64), convert(coefs, np.int16),
            convert(lower, np.float64), convert(upper, np.float32),
            convert([1.0, 2.0, 0.5], np.float64), np.uint8(6))
        assert form_bits(from_buffers[0]) == form_bits(from_lists[0])
        assert from_buffers[1:] == from_lists[1:]


@pytest.mark.parametrize("bad, message", [
    (np.array([1.0, 0.25]), "row 0: coefficient 0.25 at position 1 is not an integer"),
    (np.array([1, 2 ** 24 + 1], np.int64),
     "row 0: coefficient 16777217 at position 1 is not exact in single precision"),
    (np.array([1, 2 ** 63 + 2 ** 11], np.uint64),
     "row 0: coefficient 9223372036854777856 at position 1 is beyond 2^62 in magnitude"),
])
def test_coefficient_errors_from_buffers_and_sequences_agree(bad, message):
    args = [[0, 2], [0, 1], bad, [0], [1], [1.0], 5]
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        va.penalty_ineq(*args)
    args[2] = bad.tolist()
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        va.penalty_ineq(*args)


def test_one_inequality_over_many_binaries():
    # the shape of a capacity row: 800 items, one upper bound
    rng = np.random.default_rng(3)
    coefs = rng.integers(-400, 401, 800)
    form, constant, slack_layout = va.penalty_ineq(
        [0, 800], np.arange(800), coefs, [-INF], [1000], [1.0], 800)
    greatest = int(coefs[coefs > 0].sum())
    least = int(coefs[coefs < 0].sum())
    assert slack_layout[2] == [[0.0, float(1000 - least)]]
    assert sum(slack_layout[1][0]) == 1000 - least and greatest > 1000
    assert len(form.index_list) == 800 + len(slack_layout[1][0])
    assert constant == 1000.0 ** 2


def test_no_leak():
    args = ([0, 3], [0, 1, 2], [3, -2, 5], [1], [4], [1.0], 10)
    assert_no_leak(lambda: va.penalty_ineq(*args), *args)
    bad = ([0, 3], [0, 1, 2], [3, -2, 5], [9], [INF], [1.0], 10)
    assert_no_leak(lambda: va.penalty_ineq(*bad), *bad)


@needs_address_limit
@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="the sanitizers reserve terabytes of address space")
def test_a_form_that_does_not_fit_raises_memory_error():
    # one row of 40 000 variables and its slack: about 10 GB of form
    setup = """
        n = 40_000
        coefs = np.ones(n, np.int64)
    """
    call = "va.penalty_ineq([0, n], np.arange(n), coefs, [-np.inf], [n // 2], [1.0], n)"
    outcome = run_limited(setup, call, 256 << 20)
    assert outcome.startswith("MemoryError: penalty_ineq: the result needs "), outcome
