"""obj_bin: binary expansion of an objective over integer variables."""

import itertools
import re

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from helpers import (add, assert_no_leak, assert_same_quad, f32, index_error, mul,
                     quad_tuple, raises_native_failure)
from veltranefunc import Lin, Quad, obj_bin


def diagonal_run(p, weights, R, q, L=None):
    """Rows of a variable whose quad row holds only its diagonal q, with the
    linear coefficient L of a joint step; single-precision, in the order
    D_d = L*a_d + (q*a_d)*(a_d + (R + R)), pairs ((q + q)*a_d)*a_e."""
    a = [f32(w) for w in weights]
    q, R = f32(q), f32(R)
    rows, cols, coefs = [], [], []
    for d, a_d in enumerate(a):
        value = mul(mul(q, a_d), add(a_d, add(R, R)))
        if L is not None:
            value = add(mul(f32(L), a_d), value)
        rows.append(p + d)
        cols.append([p + e for e in range(d, len(a))])
        coefs.append([value] + [mul(mul(add(q, q), a_d), a[e]) for e in range(d + 1, len(a))])
    return rows, cols, coefs


def linear_run(p, weights, L):
    a = [f32(w) for w in weights]
    return [p + d for d in range(len(a))], [[p + d] for d in range(len(a))], \
        [[mul(f32(L), a_d)] for a_d in a]


def concat(*runs):
    return tuple(sum((list(run[k]) for run in runs), []) for k in range(3))


SPECIFIED = {
    "worked example": (
        Quad([0], [[0]], [[1.0]]), Lin([0], [3.0]), [0], [[1.0, 2.0]], [[1.0]],
        ([0, 1], [[0, 1], [1]], [[6.0, 4.0], [14.0]])),
    "both empty": (Quad([], [], []), Lin([], []), [], [], [], ([], [], [])),
    "lin empty, diagonal-only rows": (
        Quad([0, 2], [[0], [2]], [[0.1], [-3.0]]), Lin([], []),
        [5, 99, 0], [[1.0, 2.0, 4.0], [], [0.3, 0.7]], [[-0.5], [], [2.25]],
        concat(diagonal_run(5, [1.0, 2.0, 4.0], -0.5, 0.1),
               diagonal_run(0, [0.3, 0.7], 2.25, -3.0))),
    "joint step rounding order": (
        Quad([1], [[1]], [[0.3]]), Lin([1], [0.1]),
        [0, 0], [[], [0.7, 1.3, -0.9]], [[], [0.2]],
        diagonal_run(0, [0.7, 1.3, -0.9], 0.2, 0.3, L=0.1)),
    "no digits: run empty, linear coefficient consumed": (
        Quad([0, 1], [[0], [1]], [[2.0], [1.5]]), Lin([0, 1, 2], [7.0, -1.0, 4.0]),
        [0, 0, 0], [[], [1.0, 2.0], []], [[3.0], [1.0], [0.0]],
        diagonal_run(0, [1.0, 2.0], 1.0, 1.5, L=-1.0)),
    "offset 0": (
        Quad([0, 1], [[0], [1]], [[0.7], [-1.1]]), Lin([1], [0.3]),
        [0, 3], [[1.5, 0.1, 2.0], [3.0]], [[0.0], [0.0]],
        concat(diagonal_run(0, [1.5, 0.1, 2.0], 0.0, 0.7),
               diagonal_run(3, [3.0], 0.0, -1.1, L=0.3))),
    "lin entries below, between and after the rows": (
        Quad([2, 4], [[2], [4]], [[1.0], [2.0]]), Lin([0, 1, 3, 5], [0.5, 1.5, -2.0, 3.0]),
        [0, 2, 3, 5, 6, 8], [[1.0, 2.0], [1.0], [1.0, 2.0], [4.0], [1.0, 2.0], [0.25]],
        [[], [], [-1.0], [], [3.0], []],
        concat(linear_run(0, [1.0, 2.0], 0.5), linear_run(2, [1.0], 1.5),
               diagonal_run(3, [1.0, 2.0], -1.0, 1.0), linear_run(5, [4.0], -2.0),
               diagonal_run(6, [1.0, 2.0], 3.0, 2.0), linear_run(8, [0.25], 3.0))),
    "only the first element of variable_range is read": (
        Quad([0], [[0]], [[1.0]]), Lin([0], [3.0]), [0], [[1.0, 2.0]], [[1.0, 99.0, -7.0]],
        ([0, 1], [[0, 1], [1]], [[6.0, 4.0], [14.0]])),
}


@pytest.mark.parametrize("quad, lin, binindptr, A, R, expected", SPECIFIED.values(),
                         ids=SPECIFIED.keys())
def test_specified_cases(quad, lin, binindptr, A, R, expected):
    assert_same_quad(obj_bin(quad, lin, binindptr, A, R), expected)


def test_off_diagonal_layout():
    """Cross entries stay on their row's digits (one block of the column's
    digits after the digit pairs), their offset terms reach the first columns
    of both variables even when those rows are already out, and a variable
    met only as a column gets its run after the walk."""
    quad = Quad([0, 1], [[0, 2], [0]], [[1.0, 1.0], [3.0]])
    lin = Lin([1], [5.0])
    result = obj_bin(quad, lin, [0, 2, 3], [[1.0, 2.0], [1.0], [1.0, 1.0]],
                     [[1.0], [2.0], [1.0]])
    assert_same_quad(result, (
        [0, 1, 2, 3, 4],
        [[0, 1, 3, 4], [1, 3, 4], [2, 0, 1], [3], [4]],
        [[10.0, 4.0, 1.0, 1.0], [22.0, 2.0, 2.0], [8.0, 3.0, 6.0], [1.0], [1.0]]))


def test_column_only_runs_in_ascending_variable_order():
    quad = Quad([0, 1], [[0, 3], [2]], [[1.0, 1.0], [1.0]])
    result = obj_bin(quad, Lin([], []), [0, 1, 2, 3], [[1.0]] * 4, [[1.0]] * 4)
    assert result.index_list == [0, 1, 2, 3]
    assert result.index_list_list == [[0, 3], [1, 2], [2], [3]]


def test_keywords_and_argument_errors():
    kwargs = dict(quad=Quad([0], [[0]], [[1.0]]), lin=Lin([0], [3.0]), index_binindptr=[0],
                  variable_A=[[1.0, 2.0]], variable_range=[[1.0]])
    assert_same_quad(obj_bin(**kwargs), SPECIFIED["worked example"][-1])
    with pytest.raises(TypeError, match=re.escape("argument 'variable_A': ")):
        obj_bin(**{**kwargs, "variable_A": "ab"})
    with pytest.raises(TypeError, match=re.escape(
            "argument 'lin': 'Quad' object cannot be converted to 'Lin'")):
        obj_bin(**{**kwargs, "lin": kwargs["quad"]})


# ---------------------------------------------------------------- exactness

def energy(result, bits):
    """Sum of coef * b_u * b_w over every entry of the result."""
    total = 0.0
    for u, cols, coefs in zip(*quad_tuple(result)):
        if bits[u]:
            total += sum(c for w, c in zip(cols, coefs) if bits[w])
    return total


def objective(quad, lin, x):
    total = 0.0
    for r, cols, coefs in zip(*quad_tuple(quad)):
        total += sum(q * x[r] * x[c] for c, q in zip(cols, coefs))
    return total + sum(L * x[v] for v, L in zip(lin.index_list, lin.coef_list))


def check_form(result):
    """Each row starts with its own index, lengths match, and no row index
    or (row, column) pair repeats, so an export that overwrites loses nothing."""
    rows, cols, coefs = quad_tuple(result)
    assert len(rows) == len(set(rows)) == len(cols) == len(coefs)
    pairs = set()
    for u, row_cols, row_coefs in zip(rows, cols, coefs):
        assert row_cols[0] == u and len(row_cols) == len(row_coefs)
        for w in row_cols:
            assert (u, w) not in pairs
            pairs.add((u, w))


def check_exact(quad, lin, binindptr, A, R):
    result = obj_bin(quad, lin, binindptr, A, R)
    check_form(result)
    binary = [(v, binindptr[v] + d, a) for v in range(len(A)) for d, a in enumerate(A[v])]
    assert len(binary) <= 12
    used = set(result.index_list).union(*result.index_list_list)
    assert used <= {b for _, b, _ in binary}
    differences = set()
    for values in itertools.product((0, 1), repeat=len(binary)):
        bits = {b: bit for (_, b, _), bit in zip(binary, values)}
        x = [r[0] for r in R]
        for (v, _, a), bit in zip(binary, values):
            x[v] += a * bit
        differences.add(energy(result, bits) - objective(quad, lin, x))
    assert len(differences) == 1, differences


SHAPES = {
    # Variable 0: empty row in a joint step; 1: row without diagonal, columns
    # on both sides; 2: lower-triangle entry before its diagonal; 3: only a
    # column; 4: linear only.
    "every shape": (
        Quad([0, 1, 2], [[], [0, 2, 3], [1, 2]], [[], [2.0, -3.0, 1.0], [4.0, -1.0]]),
        Lin([0, 4], [3.0, -2.0])),
    # Out of order and repeated columns, the diagonal three times: summed.
    "repeated columns": (
        Quad([1, 2], [[3, 1, 0, 1, 3, 1], [2, 2]], [[1.0, 2.0, -1.0, 3.0, 2.0, -4.0], [1.0, 1.0]]),
        Lin([1], [1.0])),
}


@pytest.mark.parametrize("quad, lin", SHAPES.values(), ids=SHAPES.keys())
def test_exact_on_chosen_shapes(quad, lin):
    check_exact(quad, lin, [7, 0, 3, 5, 9],
                [[1.0, 2.0], [2.0, 1.0, 1.0], [1.0, 3.0], [1.0, 1.0], [1.0]],
                [[-1.0], [2.0], [1.0], [3.0], [-2.0]])


@st.composite
def objectives(draw):
    n_vars = draw(st.integers(1, 5))
    digits = [draw(st.integers(0, 3)) for _ in range(n_vars)]
    while sum(digits) > 12:
        digits[digits.index(max(digits))] -= 1
    # Runs of binary indices in any order, with gaps.
    binindptr = [0] * n_vars
    start = 0
    for v in draw(st.permutations(range(n_vars))):
        start += draw(st.integers(0, 2))
        binindptr[v] = start
        start += digits[v]
    small = st.integers(-3, 3).map(float)
    A = [[draw(small) for _ in range(n)] for n in digits]
    R = [[draw(small)] + draw(st.lists(small, max_size=1)) for _ in range(n_vars)]
    variables = st.sampled_from(range(n_vars))
    rows = sorted(draw(st.sets(variables)))
    # Columns in ascending order, or in any order with repeats (summed).
    any_order = draw(st.booleans())
    columns = st.lists(variables, max_size=4) if any_order else \
        st.sets(variables).map(sorted)
    cols = [draw(columns) for _ in rows]
    coefs = [[float(draw(st.integers(-4, 4))) for _ in c] for c in cols]
    lin_vars = sorted(draw(st.sets(variables)))
    lin_coefs = [float(draw(st.integers(-4, 4))) for _ in lin_vars]
    return Quad(rows, cols, coefs), Lin(lin_vars, lin_coefs), binindptr, A, R


@settings(max_examples=150, deadline=None)
@given(objectives())
def test_energy_matches_objective_up_to_a_constant(instance):
    check_exact(*instance)


# ---------------------------------------------------------------- failures

DIAG = Quad([0], [[0]], [[1.0]])
EMPTY_LIN = Lin([], [])
EMPTY_QUAD = Quad([], [], [])
FAILURES = {
    "row beyond index_binindptr": (
        Quad([3], [[3]], [[1.0]]), EMPTY_LIN, [0, 1], [[1.0]] * 4, [[0.0]] * 4, 2, 3),
    "row beyond variable_A": (
        Quad([3], [[3]], [[1.0]]), EMPTY_LIN, [0, 1, 2, 3], [[1.0]] * 2, [[0.0]] * 4, 2, 3),
    "diagonal row beyond variable_range": (
        Quad([1], [[1]], [[1.0]]), EMPTY_LIN, [0, 1], [[1.0], [1.0]], [[0.0]], 1, 1),
    "empty variable_range of a diagonal row": (DIAG, EMPTY_LIN, [0], [[1.0]], [[]], 0, 0),
    "off-diagonal row beyond variable_range": (
        Quad([1], [[0]], [[1.0]]), EMPTY_LIN, [0, 1], [[1.0], [1.0]], [[0.0]], 1, 1),
    "column beyond index_binindptr": (
        Quad([0], [[0, 5]], [[1.0, 1.0]]), EMPTY_LIN, [0, 1], [[1.0]] * 6, [[0.0]] * 6, 2, 5),
    "column beyond variable_A": (
        Quad([0], [[2]], [[1.0]]), EMPTY_LIN, [0, 1, 2], [[1.0]] * 2, [[0.0]] * 3, 2, 2),
    "empty variable_range of a column": (
        Quad([0], [[1]], [[1.0]]), EMPTY_LIN, [0, 1], [[1.0]] * 2, [[0.0], []], 0, 0),
    "fewer column rows than rows": (
        Quad([0, 1], [[0]], [[1.0], [1.0]]), EMPTY_LIN, [0, 1], [[1.0]] * 2, [[0.0]] * 2, 1, 1),
    "fewer coefficient rows than rows": (
        Quad([0, 1], [[0], [1]], [[1.0]]), EMPTY_LIN, [0, 1], [[1.0]] * 2, [[0.0]] * 2, 1, 1),
    "short coefficient row": (
        Quad([0], [[0, 1]], [[1.0]]), EMPTY_LIN, [0, 1], [[1.0]] * 2, [[0.0]] * 2, 1, 1),
    "lin entry beyond index_binindptr": (
        EMPTY_QUAD, Lin([4], [1.0]), [0, 1], [[1.0]] * 5, [], 2, 4),
    "lin short of coefficients, linear-only step": (
        EMPTY_QUAD, Lin([0, 1], [1.0]), [0, 1], [[1.0]] * 2, [], 1, 1),
    "lin short of coefficients, joint step": (
        DIAG, Lin([0], []), [0], [[1.0]], [[0.0]], 0, 0),
}


@pytest.mark.parametrize("quad, lin, binindptr, A, R, length, index", FAILURES.values(),
                         ids=FAILURES.keys())
def test_bad_layouts_fail_and_leave_inputs_unchanged(quad, lin, binindptr, A, R, length, index):
    before = quad_tuple(quad), (lin.index_list, lin.coef_list), repr((binindptr, A, R))
    with raises_native_failure(index_error(length, index)):
        obj_bin(quad, lin, binindptr, A, R)
    assert before == (quad_tuple(quad), (lin.index_list, lin.coef_list), repr((binindptr, A, R)))


@pytest.mark.parametrize("fails", [False, True])
def test_no_leak(fails):
    quad = Quad([0, 1], [[0, 1, 2], [0]], [[1.0, 2.0, 3.0], [4.0]])
    lin = Lin([0, 3], [1.0, 2.0])
    A = [[1.0, 2.0], [1.0, 2.0, 4.0], [1.0], [1.0]]
    R = [[1.0], [0.0]] + ([] if fails else [[2.0]])  # column 2 needs its offset
    assert_no_leak(lambda: obj_bin(quad, lin, [0, 2, 5, 6], A, R), quad, lin, repeat=1000)


LAST = 2**64 - 1
# (quad, lin, index_binindptr, variable_A): variable 0's run of binary indices
# p_0 + d reaches past 2^64 - 1, whichever way the walk meets it.
WRAPPING_RUNS = {
    "diagonal row": (DIAG, EMPTY_LIN, [LAST], [[1.0, 2.0, 4.0]]),
    "lin entry": (EMPTY_QUAD, Lin([0], [1.0]), [LAST - 1], [[1.0, 2.0, 4.0]]),
    "column of another row": (
        Quad([1], [[0]], [[1.0]]), EMPTY_LIN, [LAST, 0], [[1.0, 2.0], [1.0]]),
    "row after a column block": (
        Quad([0], [[1]], [[1.0]]), EMPTY_LIN, [0, LAST], [[1.0], [1.0, 2.0]]),
}


@pytest.mark.parametrize("quad, lin, binindptr, A", WRAPPING_RUNS.values(),
                         ids=WRAPPING_RUNS.keys())
def test_binary_indices_past_the_largest_fail(quad, lin, binindptr, A):
    R = [[0.0]] * len(A)
    with raises_native_failure("attempt to add with overflow"):
        obj_bin(quad, lin, binindptr, A, R)


@pytest.mark.parametrize("binindptr, A", [
    ([LAST], [[3.0]]),            # one digit: its index is p_0 itself
    ([LAST - 2], [[1.0, 2.0, 4.0]]),  # three digits ending exactly at 2^64 - 1
    ([LAST], [[]]),               # no digits: nothing is written
])
def test_binary_indices_up_to_the_largest_are_kept(binindptr, A):
    result = obj_bin(DIAG, EMPTY_LIN, binindptr, A, [[0.0]])
    assert result.index_list == [binindptr[0] + d for d in range(len(A[0]))]
