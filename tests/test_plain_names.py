"""Names tables of the array exports and the decoding: one integer per
binary index (plain names) or a pair per binary index, from sequences or
numpy arrays, and the errors of a table that names too little."""

import random
import re

import numpy as np
import pytest

from todict_cases import random_export_case
from veltranefunc import Lin, Quad, pow_cond_bin
from veltranefunc_arrays import Array, decode_bin, layout_bin, quad_tocoo, quad_tovectors

EXPORTS = [pytest.param(quad_tocoo, id="quad_tocoo"),
           pytest.param(quad_tovectors, id="quad_tovectors")]


def code(pair):
    """One integer per pair that orders as the pairs do (pairs of small
    numbers, as random_export_case makes them)."""
    u, v = pair
    return (u << 40) | v


PLAIN_INPUTS = {
    "list": list,
    "tuple": tuple,
    "int64 array": lambda numbers: np.array(numbers, np.int64),
    "uint64 array": lambda numbers: np.array(numbers, np.uint64),
    "strided array": lambda numbers: np.repeat(np.array(numbers, np.int64), 2)[::2],
    "numpy scalars": lambda numbers: list(np.array(numbers, np.int64)),
}


@pytest.mark.parametrize("export", EXPORTS)
@pytest.mark.parametrize("make", PLAIN_INPUTS.values(), ids=PLAIN_INPUTS.keys())
@pytest.mark.parametrize("seed", range(5))
def test_plain_names_export_as_the_pairs_they_stand_for(export, make, seed):
    quad, pairs = random_export_case(random.Random(seed))
    by_pairs = export(quad, pairs)
    plain = export(quad, make([code(p) for p in pairs]))
    variables = plain[0]
    assert type(variables) is Array
    view = memoryview(variables)
    assert (view.format, view.itemsize, view.readonly) == ("Q", 8, True)
    # the variables map one to one, and every other array is the same, bit for bit
    assert view.tolist() == [code(p) for p in by_pairs[0]]
    assert all(type(v) is int for v in variables)
    for ours, theirs in zip(plain[1:], by_pairs[1:]):
        assert memoryview(ours).tobytes() == memoryview(theirs).tobytes()


PAIR_INPUTS = {
    "int64 array": lambda pairs: np.array(pairs, np.int64),
    "uint16 array": lambda pairs: np.array(pairs, np.uint16),
    "Fortran order": lambda pairs: np.asfortranarray(np.array(pairs, np.int32)),
    "strided rows": lambda pairs: np.repeat(np.array(pairs, np.int64), 2, axis=0)[::2],
    "numpy rows in a list": lambda pairs: list(np.array(pairs, np.int64)),
}


@pytest.mark.parametrize("export", EXPORTS)
@pytest.mark.parametrize("make", PAIR_INPUTS.values(), ids=PAIR_INPUTS.keys())
@pytest.mark.parametrize("seed", range(3))
def test_pairs_read_from_arrays_as_from_lists(export, make, seed):
    quad, pairs = random_export_case(random.Random(seed))
    expected = export(quad, pairs)
    got = export(quad, make(pairs))
    assert got[0] == expected[0]
    for ours, theirs in zip(got[1:], expected[1:]):
        assert memoryview(ours).tobytes() == memoryview(theirs).tobytes()


def test_plain_names_are_node_numbers():
    # x0 + x1 + x2 - 1, squared: one-hot over nodes 10, 20, 30
    variables, linear, rows, cols, coefs = quad_tovectors(
        pow_cond_bin(Lin([0, 1, 2], [1.0, 1.0, 1.0]), -1.0), range(10, 40, 10))
    assert list(variables) == [10, 20, 30]
    assert np.asarray(variables).dtype == np.uint64
    assert memoryview(linear).tolist() == [-1.0, -1.0, -1.0]
    assert memoryview(coefs).tolist() == [2.0, 2.0, 2.0]


def test_plain_names_beyond_the_signed_range():
    variables = quad_tocoo(Quad([0, 1], [[1], [1]], [[1.0], [2.0]]), [2**64 - 1, 2**63])[0]
    assert list(variables) == [2**63, 2**64 - 1]


@pytest.mark.parametrize("table", [[], np.zeros(0, np.int64), np.zeros((0, 2), np.int64)])
def test_empty_tables_name_an_empty_form(table):
    variables = quad_tocoo(Quad([], [], []), table)[0]
    assert len(variables) == 0


QUAD = Quad([0, 1], [[0, 1], [1, 3]], [[1.0, 2.0], [3.0, 4.0]])  # uses 0, 1 and 3

TABLE_ERRORS = {
    "plain, too short": (
        [5, 6, 7], ValueError, "binindex_index has no name for binary index 3: it has 3 entries"),
    "plain array, too short": (
        np.arange(2), ValueError, "binindex_index has no name for binary index 3: it has 2 entries"),
    "pairs array of one column": (
        np.zeros((4, 1), np.int64), ValueError,
        "binindex_index has no name for binary index 0: binindex_index[0] holds 1 number, "
        "not two"),
    "pairs array of no column": (
        np.zeros((4, 0), np.int64), ValueError,
        "binindex_index has no name for binary index 0: binindex_index[0] holds 0 numbers, "
        "not two"),
    "a pair in plain names": (
        [0, 1, [2, 3], 4], TypeError,
        "argument 'binindex_index': 'list' object cannot be interpreted as an integer"),
    "a plain name among pairs": (
        [[0, 1], [0, 2], 7, [0, 3]], ValueError,
        "binindex_index[2] = 7 is not a pair like binindex_index[0]"),
    "a float among plain names": (
        [0, 1, 2.5, 3], TypeError,
        "argument 'binindex_index': 'float' object cannot be interpreted as an integer"),
    "a negative plain name": ([0, 1, -2, 3], OverflowError, "can't convert negative int to unsigned"),
    "a negative name in an array": (
        np.array([0, 1, -2, 3]), OverflowError, "can't convert negative int to unsigned"),
    "a negative third number": (
        np.array([[0, 0, 0], [0, 1, -1], [0, 2, 0], [0, 3, 0]]), OverflowError,
        "can't convert negative int to unsigned"),
    "a float array": (np.arange(4.0), TypeError, None),
    "a str": ("abcd", TypeError, "argument 'binindex_index': a str cannot be converted into a "
                                 "vector"),
}


@pytest.mark.parametrize("export", EXPORTS)
@pytest.mark.parametrize("table, error, message", TABLE_ERRORS.values(), ids=TABLE_ERRORS.keys())
def test_table_errors(export, table, error, message):
    with pytest.raises(error) as info:
        export(QUAD, table)
    assert type(info.value) is error
    if message is not None:
        assert str(info.value) == message


# decode_bin: x0 in [-2, 5] (3 digits), x1 in [0, 5] (3 digits)
LAYOUT = layout_bin([-2, 0], [5, 5])
PAIRS = [[v, d] for v in range(2) for d in range(3)]
PLAIN = [code(p) for p in PAIRS]
SAMPLES = np.array([[(k >> i) & 1 for i in range(6)] for k in range(64)], np.int8)
ORDER = [4, 0, 5, 2, 1, 3]  # the sampler's columns in an order of its own


def decoded(labels, names, samples=SAMPLES[:, ORDER]):
    return memoryview(decode_bin(samples, labels, names, *LAYOUT)).tolist()


EXPECTED = decoded([tuple(PAIRS[j]) for j in ORDER], PAIRS)

LABEL_KINDS = {
    "plain list": ([PLAIN[j] for j in ORDER], PLAIN),
    "plain array": (np.array([PLAIN[j] for j in ORDER], np.uint64), np.array(PLAIN, np.uint64)),
    "plain array of int64": (np.array([PLAIN[j] for j in ORDER]), PLAIN),
    "pairs array": (np.array([PAIRS[j] for j in ORDER]), np.array(PAIRS)),
    "pairs array of int8, Fortran order": (
        np.asfortranarray(np.array([PAIRS[j] for j in ORDER], np.int8)), PAIRS),
    "list of lists": ([PAIRS[j] for j in ORDER], PAIRS),
    "numpy rows": (list(np.array([PAIRS[j] for j in ORDER])), PAIRS),
}


@pytest.mark.parametrize("labels, names", LABEL_KINDS.values(), ids=LABEL_KINDS.keys())
def test_decoding_reads_labels_and_names_of_either_kind(labels, names):
    assert decoded(labels, names) == EXPECTED


LABEL_ERRORS = {
    "plain labels, pairs named": (
        [PLAIN[j] for j in ORDER], PAIRS,
        "labels are plain numbers but binindex_index names binary indices by pairs"),
    "pair labels, plain names": (
        [tuple(PAIRS[j]) for j in ORDER], PLAIN,
        "labels are pairs but binindex_index names binary indices by plain numbers"),
    # a pair (0, 0) never stands for the plain name 0
    "pairs array, plain names": (
        np.zeros((6, 2), np.int64), list(range(6)),
        "labels are pairs but binindex_index names binary indices by plain numbers"),
    "a pair among plain labels": (
        [PLAIN[0], (0, 1)] + [PLAIN[j] for j in ORDER[2:]], PLAIN,
        "labels[1] = (0, 1) names no binary index"),
    "a negative plain label": ([0, 1, 2, -3, 4, 5], list(range(6)),
                               "labels[3] = -3 names no binary index"),
    "a negative label in an array": (np.array([0, 1, 2, -3, 4, 5]), list(range(6)),
                                     f"labels[3] = {np.int64(-3)!r} names no binary index"),
    "an array of three columns": (np.zeros((6, 3), np.int64), PAIRS,
                                  f"labels[0] = {np.zeros(3, np.int64)!r} names no binary index"),
    "a negative number in an array of pairs": (
        np.array([PAIRS[j] for j in ORDER[:4]] + [[1, -1]] + [PAIRS[ORDER[5]]]), PAIRS,
        "labels[4] = array([ 1, -1]) names no binary index"),
    "a str label": (["ab"] * 6, PAIRS, "labels[0] = 'ab' names no binary index"),
    "a plain label naming nothing": (
        [PLAIN[j] for j in ORDER[:5]] + [99], PLAIN, "labels[5] = 99 names no binary index"),
    "a repeated plain label": (
        [PLAIN[0]] * 6, PLAIN, f"labels[1] = {PLAIN[0]} repeats labels[0]"),
}


@pytest.mark.parametrize("labels, names, message", LABEL_ERRORS.values(), ids=LABEL_ERRORS.keys())
def test_decoding_label_errors(labels, names, message):
    with pytest.raises(ValueError, match="^" + re.escape(message)):
        decoded(labels, names)


def test_a_digit_without_a_plain_name():
    with pytest.raises(ValueError) as info:
        decoded([PLAIN[j] for j in ORDER], PLAIN[:5])
    assert str(info.value) == "binindex_index has no name for binary index 5: it has 5 entries"


# A name of three numbers read as a pair would merge distinct variables.
LONG_NAMES = {
    "a list of triples": ([(0, 0, 1), (0, 0, 2)], 0),
    "an (n, 3) array": (np.array([[0, 0, 1], [0, 0, 2]], np.int64), 0),
    "a later triple": ([(0, 0), [0, 1, 2]], 1),
}


@pytest.mark.parametrize("names, row", LONG_NAMES.values(), ids=LONG_NAMES.keys())
@pytest.mark.parametrize("call, argument", [
    (quad_tocoo, "binindex_index"), (quad_tovectors, "binindex_index"), ("to_bqm", "names")])
def test_names_of_more_than_two_numbers(call, argument, names, row):
    if call == "to_bqm":
        pytest.importorskip("dimod")
        from veltranefunc_arrays import to_bqm as call
    with pytest.raises(ValueError, match=re.escape(f"{argument}[{row}] holds 3 numbers, not two")):
        call(Quad([0], [[1]], [[1.0]]), names)


@pytest.mark.parametrize("name", [2**63, 2**64 - 1])
def test_to_bqm_refuses_plain_names_dimod_cannot_take(name):
    pytest.importorskip("dimod")
    from veltranefunc_arrays import to_bqm

    with pytest.raises(ValueError, match=re.escape(f"names: the plain name {name} is past")):
        to_bqm(Quad([0], [[1]], [[1.0]]), [5, name])
    # a name of the table that no entry uses is not handed over
    assert len(to_bqm(Quad([0], [[0]], [[1.0]]), [5, name]).variables) == 1
