"""quad_tovectors (veltranefunc_arrays): the export in the shape of a binary
quadratic model's vectors, one linear bias per variable and the
off-diagonal entries."""

import random

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from helpers import assert_no_leak, bits_of, index_error, raises_native_failure
from todict_cases import ARGUMENT_ERROR_CASES, ARRAY_EXPORT_CASES, large_quad, random_export_case
from veltranefunc import Lin, Quad, pow_cond_bin, quad_todict
from veltranefunc_arrays import quad_tocoo, quad_tovectors


def listed(result):
    variables, linear, rows, cols, coefs = result
    return variables, *(memoryview(a).tolist() for a in (linear, rows, cols, coefs))


def split_coo(quad, names):
    """quad_tocoo's arrays split the way quad_tovectors splits them."""
    variables, rows, cols, coefs = quad_tocoo(quad, names)
    linear = [0.0] * len(variables)
    off = []
    for r, c, q in zip(memoryview(rows).tolist(), memoryview(cols).tolist(),
                       memoryview(coefs).tolist()):
        if r == c:
            linear[r] = q
        else:
            off.append((r, c, q))
    return variables, linear, [e[0] for e in off], [e[1] for e in off], [e[2] for e in off]


@pytest.mark.parametrize("rows,cols,coefs,binindex_index,items", ARRAY_EXPORT_CASES)
def test_same_entries_as_the_coordinate_arrays(rows, cols, coefs, binindex_index, items):
    quad = Quad(rows, cols, coefs)
    variables, linear, r, c, q = listed(quad_tovectors(quad, binindex_index))
    expected = split_coo(quad, binindex_index)
    assert (variables, r, c) == (expected[0], expected[2], expected[3])
    assert bits_of(linear) == bits_of(expected[1])  # sign of zero too
    assert bits_of(q) == bits_of(expected[4])
    # and, named, the dict's items
    named = {(variables[i], variables[i]): linear[i] for i in range(len(variables))}
    named.update({(variables[i], variables[j]): x for i, j, x in zip(r, c, q)})
    assert {k: v for k, v in named.items() if k[0] != k[1] or k in dict(items)} == dict(items)


def test_array_formats():
    result = quad_tovectors(pow_cond_bin(Lin([0, 1, 2], [1.0, 2.0, 3.0]), -1.0),
                            [[0, 0], [0, 1], [0, 2]])
    assert result[0] == [(0, 0), (0, 1), (0, 2)]
    for array, fmt, length in zip(result[1:], "fIIf", (3, 3, 3, 3)):
        view = memoryview(array)
        assert (view.format, view.itemsize, view.ndim, view.shape) == (fmt, 4, 1, (length,))
        assert view.readonly
    assert np.asarray(result[1]).dtype == np.float32
    assert np.asarray(result[2]).dtype == np.uint32


def test_variable_without_a_diagonal_entry_has_a_zero_bias():
    # (0,1) has a diagonal -0.0, (0,2) none
    variables, linear, rows, cols, coefs = listed(
        quad_tovectors(Quad([0, 1], [[1, 2], [1]], [[2.0, 3.0], [-0.0]]),
                       [[0, 0], [0, 1], [0, 2]]))
    assert variables == [(0, 0), (0, 1), (0, 2)]
    assert [str(x) for x in linear] == ["0.0", "-0.0", "0.0"]
    assert (rows, cols, coefs) == ([0, 0], [1, 2], [2.0, 3.0])


def test_keywords_and_signature():
    result = quad_tovectors(binindex_index=[[1, 2]], qubo=Quad([0], [[0]], [[1.0]]))
    assert listed(result) == ([(1, 2)], [1.0], [], [], [])
    assert quad_tovectors.__text_signature__ == "(qubo, binindex_index)"


@pytest.mark.parametrize("qubo,binindex_index,error,message", ARGUMENT_ERROR_CASES)
def test_argument_errors(qubo, binindex_index, error, message):
    with pytest.raises(error) as info:
        quad_tovectors(qubo, binindex_index)
    with pytest.raises(error) as same:
        quad_tocoo(qubo, binindex_index)
    assert str(info.value) == str(same.value)


@pytest.mark.parametrize(
    "names",
    [
        [[0, b] for b in range(1024)],  # each row's diagonal where bisection finds it
        [[0, 1023 - b] for b in range(1024)],  # names descending: gathered again whole
    ],
)
def test_failure_on_a_pool_thread_is_the_earliest_row(names):
    quad = large_quad(64, 1024, [(60, 6000), (3, 7000), (40, 8000)])
    for _ in range(3):
        with pytest.raises(ValueError, match="^binindex_index has no name for binary index "
                                             "7000: it has 1024 entries$"):
            quad_tovectors(quad, names)


@pytest.mark.parametrize(
    "quad,names",
    [
        (large_quad(64, 1024), [[b // 10, b % 10] for b in range(1024)]),
        (large_quad(300, 100), [[b % 7, b] for b in range(1024)]),  # unused names dropped
    ],
)
def test_large_forms_match_the_coordinate_arrays(quad, names):
    variables, linear, r, c, q = listed(quad_tovectors(quad, names))
    expected = split_coo(quad, names)
    assert (variables, r, c) == (expected[0], expected[2], expected[3])
    assert bits_of(linear) == bits_of(expected[1]) and bits_of(q) == bits_of(expected[4])


@st.composite
def forms(draw):
    """Small forms over binary indices in any order, with shared names and
    repeated, unordered and diagonal columns."""
    m = draw(st.integers(1, 6))
    names = [[0, draw(st.integers(0, 3))] for _ in range(m)]
    rows = draw(st.lists(st.integers(0, m - 1), max_size=5))
    cols = [draw(st.lists(st.integers(0, m - 1), max_size=6)) for _ in rows]
    coefs = [[draw(st.sampled_from([1.0, -0.0, 2.0**-24, 0.5])) for _ in row] for row in cols]
    return Quad(rows, cols, coefs), names


@settings(max_examples=300, deadline=None)
@given(forms())
def test_any_form_matches_the_coordinate_arrays(form):
    quad, names = form
    variables, linear, r, c, q = listed(quad_tovectors(quad, names))
    expected = split_coo(quad, names)
    assert (variables, r, c) == (expected[0], expected[2], expected[3])
    assert bits_of(linear) == bits_of(expected[1]) and bits_of(q) == bits_of(expected[4])


def to_bqm(dimod, result):
    """The README's handoff to dimod."""
    variables, linear, rows, cols, coefs = result
    return dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (rows, cols, coefs), 0.0, "BINARY", variable_order=variables)


@pytest.mark.parametrize("seed", range(6))
def test_dimod_model_equals_the_one_from_the_dict(seed):
    dimod = pytest.importorskip("dimod")
    rng = random.Random(seed)
    quad, names = random_export_case(rng)
    from_dict = dimod.BinaryQuadraticModel.from_qubo(quad_todict(quad, names))
    from_vectors = to_bqm(dimod, quad_tovectors(quad, names))
    assert from_vectors == from_dict
    labels = list(from_dict.variables)
    samples = [{v: rng.randrange(2) for v in labels} for _ in range(20)]
    assert np.array_equal(from_vectors.energies(samples), from_dict.energies(samples))


def test_a_repeated_variable_reaches_dimod_whole():
    dimod = pytest.importorskip("dimod")
    bqm = to_bqm(dimod, quad_tovectors(pow_cond_bin(Lin([0, 0, 1], [1.0, 1.0, 1.0]), -1.0),
                                       [[0, 0], [0, 1]]))
    for x0 in (0, 1):
        for x1 in (0, 1):
            assert bqm.energy({(0, 0): x0, (0, 1): x1}) + 1.0 == (2 * x0 + x1 - 1) ** 2


def test_no_leak():
    quad = Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]])
    names = [[0, 0], [0, 2**70 % 2**64], [9, 9]]
    bad = Quad([0, 1], [[0, 1], [3]], [[1.0, 2.0], [3.0]])
    assert_no_leak(lambda: quad_tovectors(quad, names), quad, names)
    assert_no_leak(lambda: quad_tovectors(bad, names), bad, names)
    large = large_quad(16, 256)
    for large_names in ([[0, b] for b in range(256)], [[0, 255 - b] for b in range(256)]):
        assert_no_leak(lambda: [np.asarray(a).sum() for a in quad_tovectors(large, large_names)[1:]],
                       large, large_names, repeat=300)
