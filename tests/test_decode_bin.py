"""decode_bin (veltranefunc_arrays): integer values back from samples of
binary digits, as a two-dimensional array of doubles."""

import ctypes
import random
import re

import numpy as np
import pytest

from helpers import Touch, assert_no_leak, index_error, raises_native_failure
from veltranefunc_arrays import Matrix, decode_bin, layout_bin

# Three variables: x0 in [-2, 5] (digits 1, 2, 4), x1 in [3, 3] (none),
# x2 in [0, 5] (digits 1, 2, 2).
LAYOUT = layout_bin([-2, 3, 0], [5, 3, 5])
INDEX_BINPTR, VARIABLE_A, VARIABLE_RANGE = LAYOUT
NAMES = [[v, d] for v in range(3) for d in range(len(VARIABLE_A[v]))]
LABELS = [tuple(name) for name in NAMES]


def reference(samples, labels, names, binindptr, A, R):
    """x_v = R_v + sum of a_{v,d} b_{p_v+d}, a digit without a label read as 0."""
    column = {tuple(label): j for j, label in enumerate(labels)}
    out = []
    for row in samples:
        values = []
        for v, p in enumerate(binindptr):
            x = float(R[v][0])
            for d, a in enumerate(A[v]):
                j = column.get(tuple(names[p + d][:2]))
                x += a * (int(row[j]) if j is not None else 0)
            values.append(x)
        out.append(values)
    return out


def decode(samples, labels=LABELS):
    return decode_bin(samples, labels, NAMES, *LAYOUT)


ALL_SIX = np.array([[(k >> i) & 1 for i in range(6)] for k in range(64)])


def test_matrix_of_every_assignment():
    result = decode(ALL_SIX.astype(np.int8))
    assert result.shape == (64, 3) and len(result) == 64
    expected = reference(ALL_SIX, LABELS, NAMES, *LAYOUT)
    assert memoryview(result).tolist() == expected
    assert {tuple(row) for row in expected} == {
        (x0, 3.0, x2) for x0 in range(-2, 6) for x2 in range(0, 6)}


SAMPLE_FORMATS = {
    name: array for name, array in [
        *[(np.dtype(t).name, ALL_SIX.astype(t)) for t in
          (np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64,
           np.bool_)],
        ("big-endian-named native order", ALL_SIX.astype("=i4")),
        ("Fortran order", np.asfortranarray(ALL_SIX.astype(np.int8))),
        ("every other column of a wider array",
         np.repeat(ALL_SIX.astype(np.int16), 2, axis=1)[:, ::2]),
        ("rows reversed (negative stride)", ALL_SIX.astype(np.int8)[::-1]),
        ("broadcast rows (zero stride)", np.broadcast_to(ALL_SIX[37].astype(np.uint8), (5, 6))),
        ("one sample", ALL_SIX[9:10].astype(np.int8)),
        ("no samples", ALL_SIX[:0].astype(np.int8)),
    ]
}


@pytest.mark.parametrize("samples", SAMPLE_FORMATS.values(), ids=SAMPLE_FORMATS.keys())
def test_integer_formats_and_layouts(samples):
    result = decode(samples)
    assert result.shape == (len(samples), 3)
    assert memoryview(result).tolist() == reference(samples, LABELS, NAMES, *LAYOUT)


def test_labels_in_any_order_and_of_any_iterable():
    order = list(range(6))
    random.Random(3).shuffle(order)
    shuffled = ALL_SIX[:, order].astype(np.int8)
    labels = [LABELS[j] for j in order]
    expected = reference(ALL_SIX, LABELS, NAMES, *LAYOUT)
    assert memoryview(decode(shuffled, labels)).tolist() == expected
    assert memoryview(decode(shuffled, tuple(labels))).tolist() == expected
    assert memoryview(decode(shuffled, iter([list(l) for l in labels]))).tolist() == expected
    assert memoryview(decode(shuffled, [(np.int64(u), np.uint8(v)) for u, v in labels])
                      ).tolist() == expected


def test_a_digit_without_a_label_reads_as_zero():
    # drop digit 2 of x0 (weight 4) and digit 0 of x2 (weight 1)
    keep = [0, 1, 4, 5]
    samples = ALL_SIX[:, keep].astype(np.int8)
    labels = [LABELS[j] for j in keep]
    result = memoryview(decode(samples, labels)).tolist()
    assert result == reference(samples, labels, NAMES, *LAYOUT)
    assert max(row[0] for row in result) == -2 + 1 + 2
    assert max(row[2] for row in result) == 0 + 2 + 2


def test_a_label_of_a_binary_index_no_variable_reads_is_only_checked():
    names = NAMES + [[7, 7]]
    samples = np.concatenate([ALL_SIX, ALL_SIX[:, :1]], axis=1).astype(np.int8)
    result = decode_bin(samples, LABELS + [(7, 7)], names, *LAYOUT)
    assert memoryview(result).tolist() == reference(ALL_SIX, LABELS, NAMES, *LAYOUT)
    samples[5, 6] = 3
    with pytest.raises(ValueError, match=re.escape("samples[5, 6] = 3 is neither 0 nor 1")):
        decode_bin(samples, LABELS + [(7, 7)], names, *LAYOUT)


def test_values_are_summed_in_double():
    # weights and offset whose float32 sum would round: 2^24 + 1 needs double
    names = [[0, 0], [0, 1]]
    result = decode_bin(np.array([[1, 1]], np.int8), [(0, 1), (0, 0)], names, [0],
                        [[2.0 ** 24, 1.0]], [[0.5]])
    assert memoryview(result).tolist() == [[2.0 ** 24 + 1.5]]


def test_the_sampler_road():
    dimod = pytest.importorskip("dimod")
    rng = np.random.default_rng(5)
    samples = rng.integers(0, 2, size=(20, 6), dtype=np.int8)
    order = [3, 0, 5, 1, 4, 2]
    sampleset = dimod.SampleSet.from_samples(
        (samples[:, order], [LABELS[j] for j in order]), "BINARY", energy=np.zeros(20))
    result = decode_bin(sampleset.record.sample, sampleset.variables, NAMES, *LAYOUT)
    assert memoryview(result).tolist() == reference(samples, LABELS, NAMES, *LAYOUT)


def test_the_result_is_a_read_only_c_ordered_buffer():
    result = decode(ALL_SIX[:4].astype(np.int8))
    view = memoryview(result)
    assert (view.format, view.itemsize, view.ndim, view.shape, view.strides, view.readonly) == (
        "d", 8, 2, (4, 3), (24, 8), True)
    assert view.c_contiguous
    array = np.asarray(result)
    assert array.dtype == np.float64 and not array.flags.writeable
    assert np.shares_memory(array, np.asarray(result))
    with pytest.raises(TypeError, match="not writable"):
        ctypes.c_char.from_buffer(result)
    assert repr(result) == "<Matrix of format 'd', shape (4, 3)>"
    assert type(result) is Matrix
    with pytest.raises(TypeError, match="cannot create 'veltranefunc_arrays.Matrix' instances"):
        Matrix()
    # a Fortran-ordered view exists only for one row or one column
    assert np.asarray(decode(ALL_SIX[:1].astype(np.int8)), order="F").shape == (1, 3)
    del result, view
    assert array.sum() == sum(map(sum, reference(ALL_SIX[:4], LABELS, NAMES, *LAYOUT)))


def test_empty_results():
    assert decode(ALL_SIX[:0].astype(np.int8)).shape == (0, 3)
    empty = decode_bin(np.zeros((3, 0), np.int8), [], [], [], [], [])
    assert empty.shape == (3, 0)
    assert memoryview(empty).tolist() == [[], [], []]
    assert np.asarray(empty).shape == (3, 0)


INVALID = {
    "one-dimensional": (
        ALL_SIX[0].astype(np.int8), LABELS,
        "samples must be two-dimensional (one row per sample), not 1-dimensional"),
    "three-dimensional": (
        ALL_SIX.astype(np.int8).reshape(8, 8, 6), LABELS,
        "samples must be two-dimensional (one row per sample), not 3-dimensional"),
    "floats": (ALL_SIX.astype(np.float64), LABELS,
               "samples must hold integers 0 and 1, not items of format 'd'"),
    "foreign byte order": (ALL_SIX.astype(">i4" if np.little_endian else "<i4"), LABELS,
                           "samples must hold integers 0 and 1, not items of format '"),
    "more columns than labels": (ALL_SIX.astype(np.int8), LABELS[:5],
                                 "samples have 6 columns but labels name 5"),
    "label not a pair": (ALL_SIX.astype(np.int8), LABELS[:5] + [(2, 1, 0)],
                         "labels[5] = (2, 1, 0) names no binary index"),
    "label a str": (ALL_SIX.astype(np.int8), ["ab"] + LABELS[1:],
                    "labels[0] = 'ab' names no binary index"),
    "label with a negative name": (ALL_SIX.astype(np.int8), LABELS[:2] + [(-1, 0)] + LABELS[3:],
                                   "labels[2] = (-1, 0) names no binary index"),
    "label naming no binary index": (ALL_SIX.astype(np.int8), LABELS[:4] + [(9, 9), LABELS[5]],
                                     "labels[4] = (9, 9) names no binary index"),
    "repeated label": (ALL_SIX.astype(np.int8), LABELS[:4] + [LABELS[1], LABELS[5]],
                       "labels[4] = (0, 1) repeats labels[1]"),
    "value 2": (np.where(np.arange(64)[:, None] * 6 + np.arange(6) == 200, 2, ALL_SIX)
                .astype(np.int8), LABELS, "samples[33, 2] = 2 is neither 0 nor 1"),
    "value -1": (np.where(np.arange(64)[:, None] * 6 + np.arange(6) >= 100, -1, ALL_SIX)
                 .astype(np.int16), LABELS, "samples[16, 4] = -1 is neither 0 nor 1"),
    "large unsigned value": (np.full((2, 6), 2 ** 64 - 1, np.uint64), LABELS,
                             "samples[0, 0] = 18446744073709551615 is neither 0 nor 1"),
    "bool byte other than 0 and 1": (np.frombuffer(bytes([0, 1, 0, 1, 1, 7]), np.bool_)
                                     .reshape(1, 6), LABELS,
                                     "samples[0, 5] = 7 is neither 0 nor 1"),
}


@pytest.mark.parametrize("samples, labels, message", INVALID.values(), ids=INVALID.keys())
def test_invalid_samples_and_labels(samples, labels, message):
    with pytest.raises(ValueError, match="^" + re.escape(message)):
        decode(samples, labels)


def test_the_first_bad_value_is_reported_whichever_task_meets_it():
    # enough rows for the pool to split the work; bad values in several rows
    samples = np.random.default_rng(0).integers(0, 2, size=(40_000, 6), dtype=np.int8)
    for s, j in [(39_000, 0), (25_123, 5), (25_123, 2), (31_000, 1)]:
        samples[s, j] = 5
    for _ in range(5):
        with pytest.raises(ValueError, match=re.escape("samples[25123, 2] = 5 is neither")):
            decode(samples)


def test_large_decode_matches_numpy():
    rng = np.random.default_rng(1)
    n = 300
    binindptr, A, R = layout_bin(list(rng.integers(-50, 50, n)), list(rng.integers(50, 177, n)))
    names = [[v, d] for v in range(n) for d in range(len(A[v]))]
    order = rng.permutation(len(names))
    samples = rng.integers(0, 2, size=(500, len(names)), dtype=np.int8)
    labels = [tuple(names[j]) for j in order]
    result = np.asarray(decode_bin(samples, labels, names, binindptr, A, R))
    in_binary_order = np.empty_like(samples)
    in_binary_order[:, order] = samples
    weights = np.concatenate([np.asarray(a, np.float64) for a in A])
    owner = np.repeat(np.arange(n), [len(a) for a in A])
    expected = np.array([r[0] for r in R]) + np.stack(
        [np.bincount(owner, weights=row * weights, minlength=n) for row in in_binary_order])
    assert np.array_equal(result, expected)


def test_argument_errors():
    with pytest.raises(TypeError, match=re.escape(
            "argument 'samples': a bytes-like object is required, not 'list'")):
        decode([[0, 1]], LABELS)
    with pytest.raises(TypeError, match=re.escape(
            "argument 'labels': a str cannot be converted into a vector")):
        decode(ALL_SIX.astype(np.int8), "ab")
    with pytest.raises(TypeError, match=re.escape("argument 'labels': 'int' object is not "
                                                  "iterable")):
        decode(ALL_SIX.astype(np.int8), 5)
    with pytest.raises(TypeError, match=re.escape("argument 'variable_A': ")):
        decode_bin(ALL_SIX.astype(np.int8), LABELS, NAMES, INDEX_BINPTR, "a", VARIABLE_RANGE)


SAMPLES = ALL_SIX[:3].astype(np.int8)
LAYOUT_FAILURES = {
    "variable beyond variable_A": (NAMES, INDEX_BINPTR, VARIABLE_A[:2], VARIABLE_RANGE, 2, 2),
    "variable beyond variable_range": (NAMES, INDEX_BINPTR, VARIABLE_A, VARIABLE_RANGE[:1], 1, 1),
    "empty variable_range": (NAMES, INDEX_BINPTR, VARIABLE_A, [[-2.0], [], [0.0]], 0, 0),
}


@pytest.mark.parametrize("names, binindptr, A, R, length, index", LAYOUT_FAILURES.values(),
                         ids=LAYOUT_FAILURES.keys())
def test_layout_failures(names, binindptr, A, R, length, index):
    labels = [tuple(n) for n in NAMES]
    with raises_native_failure(index_error(length, index)):
        decode_bin(SAMPLES, labels, names, binindptr, A, R)


@pytest.mark.parametrize(
    "names, message",
    [
        (NAMES[:5], "binindex_index has no name for binary index 5: it has 5 entries"),
        (NAMES[:4] + [[2]] + NAMES[5:],
         "binindex_index has no name for binary index 4: binindex_index[4] holds 1 number, "
         "not two"),
    ],
    ids=["digit beyond binindex_index", "name of one number"],
)
def test_a_digit_without_a_name_is_a_value_error(names, message):
    with pytest.raises(ValueError) as info:
        decode_bin(SAMPLES, LABELS, names, *LAYOUT)
    assert str(info.value) == message


@pytest.mark.parametrize("fails", [False, True])
def test_no_leak(fails):
    samples = ALL_SIX.astype(np.int8)
    labels = LABELS[:5] + [(9, 9) if fails else LABELS[5]]
    assert_no_leak(lambda: decode(samples, labels), samples, labels, repeat=2000)


def test_samples_are_read_after_the_later_arguments_convert():
    samples = np.zeros((2, 6), np.int8)

    def write():
        samples[1, 0] = 1

    result = decode_bin(samples, LABELS, NAMES, INDEX_BINPTR,
                        [[Touch(write, 1.0), 2.0, 4.0]] + VARIABLE_A[1:], VARIABLE_RANGE)
    assert memoryview(result).tolist() == [[-2.0, 3.0, 0.0], [-1.0, 3.0, 0.0]]
