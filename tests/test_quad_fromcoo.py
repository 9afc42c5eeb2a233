"""quad_fromcoo (veltranefunc_arrays): a form in form from coordinate lists
in any order, the entries of one (row, column) pair summed in list order."""

import random

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from helpers import assert_no_leak, assert_same_quad, bits_of
from summing import summed
from veltranefunc import Lin, Quad, pow_cond_bin, pow_lin, quad_todict
from veltranefunc_arrays import quad_fromcoo, quad_tocoo

STR_REFUSAL = "a str cannot be converted into a vector"


def reference(rows, cols, coefs):
    """The form the summing rule gives: distinct rows ascending, columns
    ascending within a row."""
    index_list, index_list_list, coef_list_list = [], [], []
    for (row, col), coef in summed(((r, c), q) for r, c, q in zip(rows, cols, coefs)):
        if not index_list or index_list[-1] != row:
            index_list.append(row)
            index_list_list.append([])
            coef_list_list.append([])
        index_list_list[-1].append(col)
        coef_list_list[-1].append(coef)
    return index_list, index_list_list, coef_list_list


@pytest.mark.parametrize(
    "rows,cols,coefs,expected",
    [
        ([], [], [], ([], [], [])),
        ([0, 0, 1], [0, 1, 1], [1.0, 2.0, 3.0], ([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]])),
        # any order comes out in form; zeros are kept
        ([5, 2, 5, 2], [1, 9, 0, 3], [1.0, 0.0, 2.0, 3.0],
         ([2, 5], [[3, 9], [0, 1]], [[3.0, 0.0], [2.0, 1.0]])),
        # repeated pairs are summed in list order: 1 + 2^-24 rounds back to 1, twice
        ([3, 3, 3], [4, 4, 4], [1.0, 2.0**-24, 2.0**-24], ([3], [[4]], [[1.0]])),
        ([3, 3, 3], [4, 4, 4], [2.0**-24, 2.0**-24, 1.0], ([3], [[4]], [[1.0000001192092896]])),
        # the order is the lists', not the sorted one: here the 1.0 comes first
        ([3, 0, 3, 3], [4, 0, 4, 4], [1.0, 5.0, 2.0**-24, 2.0**-24],
         ([0, 3], [[0], [4]], [[5.0], [1.0]])),
        # a lone -0.0 stays; -0.0 and 0.0 give 0.0
        ([0, 1, 1], [0, 0, 0], [-0.0, -0.0, 0.0], ([0, 1], [[0], [0]], [[-0.0], [0.0]])),
        # indices are unsigned 64-bit; coefficients round to single precision
        ([2**64 - 1, 0], [0, 2**64 - 1], [0.1, 3e38 * 2],
         ([0, 2**64 - 1], [[2**64 - 1], [0]], [[float("inf")], [0.10000000149011612]])),
        # one row of 64-bit columns, and rows and columns of 32 bits each
        ([0, 0, 0], [2**64 - 1, 5, 2**64 - 1], [1.0, 2.0, 4.0], ([0], [[5, 2**64 - 1]], [[2.0, 5.0]])),
        ([2**32 - 1, 1, 2**32 - 1], [2**32 - 1, 2**32 - 1, 0], [1.0, 2.0, 3.0],
         ([1, 2**32 - 1], [[2**32 - 1], [0, 2**32 - 1]], [[2.0], [3.0, 1.0]])),
        # columns that differ only in their highest byte
        ([7, 7, 7], [3 << 56, 1 << 56, 2 << 56], [1.0, 2.0, 3.0],
         ([7], [[1 << 56, 2 << 56, 3 << 56]], [[2.0, 3.0, 1.0]])),
    ],
)
def test_forms(rows, cols, coefs, expected):
    result = quad_fromcoo(rows, cols, coefs)
    assert type(result) is Quad
    assert_same_quad(result, expected)
    assert_same_quad(result, reference(rows, cols, coefs))


coordinates = st.integers(0, 6).flatmap(lambda n: st.tuples(
    st.lists(st.integers(0, 5), min_size=n, max_size=n),
    st.lists(st.integers(0, 5), min_size=n, max_size=n),
    st.lists(st.sampled_from([0.0, -0.0, 1.0, -1.0, 2.0**-24, 0.1, 3e38]), min_size=n,
             max_size=n)))


@settings(max_examples=200, deadline=None)
@given(coordinates)
def test_any_order_matches_the_summing_rule(coo):
    rows, cols, coefs = coo
    assert_same_quad(quad_fromcoo(rows, cols, coefs), reference(rows, cols, coefs))


def test_large_shuffled_lists_match_the_summing_rule():
    rng = random.Random(5)
    n = 200_000
    rows = [rng.randrange(300) for _ in range(n)]
    cols = [rng.randrange(300) for _ in range(n)]
    coefs = [rng.choice((0.5, -1.25, 2.0**-20, 3.0)) for _ in range(n)]
    assert_same_quad(quad_fromcoo(rows, cols, coefs), reference(rows, cols, coefs))


@pytest.mark.parametrize(
    "quad,names",
    [
        (pow_cond_bin(Lin([0, 0, 1], [1.0, 1.0, 1.0]), -1.0), [[0, 0], [0, 1]]),
        (Quad([2, 0], [[0, 2, 2], [1]], [[1.0, 2.0, 3.0], [4.0]]), [[0, 5], [0, 0], [1, 1]]),
        (pow_lin(Lin(range(300), [0.5] * 300)), [[0, b] for b in range(300)]),
    ],
)
def test_round_trip_through_the_coordinate_arrays(quad, names):
    variables, rows, cols, coefs = quad_tocoo(quad, names)
    form = quad_fromcoo(np.asarray(rows), np.asarray(cols), np.asarray(coefs))
    # the export's layout is already in form: its entries come back as they are
    r, c, q = (memoryview(a).tolist() for a in (rows, cols, coefs))
    assert_same_quad(form, reference(r, c, q))
    assert form.index_list == sorted(set(r))
    # and exporting the form again, named by the variables, gives the same arrays
    again = quad_tocoo(form, [list(v) for v in variables])
    assert again[0] == variables
    assert [memoryview(a).tolist() for a in again[1:]] == [r, c, q]
    assert quad_todict(form, [list(v) for v in variables]) == quad_todict(quad, names)


def test_numpy_and_other_sequences():
    rows = np.array([1, 0, 1], dtype=np.int64)
    cols = np.array([0, 1, 0], dtype=np.uint32)
    coefs = np.array([1.5, 2.0, 0.25], dtype=np.float32)
    assert_same_quad(quad_fromcoo(rows, cols, coefs), ([0, 1], [[1], [0]], [[2.0], [1.75]]))
    assert_same_quad(quad_fromcoo(range(2), (1, 0), [1, 2]), ([0, 1], [[1], [0]], [[1.0], [2.0]]))


@pytest.mark.parametrize(
    "args,error,message",
    [
        (([0, 1], [0], [1.0, 2.0]), ValueError,
         "quad_fromcoo(): rows, cols and coefs must have the same length, not 2, 1 and 2"),
        (([0], [0], []), ValueError,
         "quad_fromcoo(): rows, cols and coefs must have the same length, not 1, 1 and 0"),
        (("ab", [0], [1.0]), TypeError, f"argument 'rows': {STR_REFUSAL}"),
        (([0], [0.5], [1.0]), TypeError, None),
        (([0], [0], ["x"]), TypeError, None),
        (([-1], [0], [1.0]), OverflowError, None),
        (([0], [2**64], [1.0]), OverflowError, None),
    ],
)
def test_errors(args, error, message):
    with pytest.raises(error) as info:
        quad_fromcoo(*args)
    if message is not None:
        assert str(info.value) == message
    if error is TypeError and len(args) == 3:
        assert str(info.value).startswith(("argument 'rows': ", "argument 'cols': ",
                                           "argument 'coefs': "))


def test_keywords_and_signature():
    assert_same_quad(quad_fromcoo(coefs=[1.0], cols=[2], rows=[3]), ([3], [[2]], [[1.0]]))
    assert quad_fromcoo.__text_signature__ == "(rows, cols, coefs)"


def test_result_is_an_ordinary_quad():
    form = quad_fromcoo([1, 0], [0, 1], [1.0, 2.0])
    form.index_list = [4, 5]  # a Quad of veltranefunc, settable as any
    assert form.index_list == [4, 5]
    assert bits_of(quad_fromcoo([0, 0], [0, 0], [1.0, 1.0]).todense()[0]) == bits_of([2.0])


def test_no_leak():
    rows, cols, coefs = [2, 0, 2], [1, 1, 1], [1.0, 2.0, 3.0]
    assert_no_leak(lambda: quad_fromcoo(rows, cols, coefs), rows, cols, coefs)
    short = [1.0]
    assert_no_leak(lambda: quad_fromcoo(rows, cols, short), rows, cols, short)
