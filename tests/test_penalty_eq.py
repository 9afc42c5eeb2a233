"""penalty_eq (veltranefunc_arrays): the penalty of many equality rows over
binary variables, equal bit for bit to the sum of their binary squares, and
its constant."""

import array
import ctypes
import math
import os
import random
import re
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import veltranefunc as vf
import veltranefunc_arrays as va
from constraint_cases import csr, energy, form_bits, run_limited
from helpers import Touch, assert_no_leak, f32, needs_address_limit

INF, NAN = math.inf, math.nan


def composed(rows, rhs, weights):
    """The road penalty_eq stands for: one binary square per row, then the
    weighted sum of them."""
    squares = [vf.pow_cond_bin(vf.Lin([i for i, _ in row], [a for _, a in row]), -b)
               for row, b in zip(rows, rhs)]
    return va.add_quad_list(squares, weights)


def exact_constant(rhs, weights):
    total = Fraction(0)
    for b, w in zip(rhs, weights):
        b, w = f32(b), f32(w)
        if not (math.isfinite(b) and math.isfinite(w)):
            return None
        total += Fraction(w) * Fraction(b) ** 2
    return float(total)


def check_against_composed(rows, rhs, weights):
    form, constant = va.penalty_eq(*csr(rows), rhs, weights)
    assert form_bits(form) == form_bits(composed(rows, rhs, weights))
    expected = exact_constant(rhs, weights)
    if expected is not None:
        assert constant == expected
    return form, constant


# Values that round in single precision, repeat, cancel or vanish.
coefficients = st.one_of(
    st.sampled_from([0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3.0]),
    st.floats(-1e3, 1e3, width=32),
    st.floats(-1e3, 1e3).map(lambda x: x / 3),
)
weights_ = st.one_of(st.sampled_from([0.0, 1.0, -1.0, 2.5]), st.floats(-10, 10, width=32))


@st.composite
def equality_rows(draw):
    count = draw(st.integers(0, 6))
    rows = []
    for _ in range(count):
        indices = sorted(draw(st.sets(st.integers(0, 9), max_size=6)))
        rows.append([(i, draw(coefficients)) for i in indices])
    rhs = [draw(coefficients) for _ in rows]
    weights = [draw(weights_) for _ in rows]
    return rows, rhs, weights


@settings(max_examples=400, deadline=None)
@given(equality_rows())
def test_equals_the_sum_of_binary_squares(case):
    check_against_composed(*case)


@pytest.mark.parametrize("seed", [1, 2])
def test_dense_rows_built_in_blocks_equal_the_sum(seed):
    # 24 dense rows over 400 variables: enough work to build the form in
    # blocks of rows; small integers make many sums cancel to zero and
    # come back.
    rng = random.Random(seed)
    rows = [[(j, float(rng.choice([-2, -1, 0, 1, 2]))) for j in range(400) if rng.random() < 0.9]
            for _ in range(24)]
    rhs = [float(rng.randint(-3, 3)) for _ in rows]
    weights = [rng.choice([1.0, -1.0, 0.5]) for _ in rows]
    check_against_composed(rows, rhs, weights)


SPECIFIED = {
    "no rows": ([], [], [], ([], [], []), 0.0),
    "x0 + x1 = 1": ([[(0, 1.0), (1, 1.0)]], [1.0], [1.0],
                    ([0, 1], [[0, 1], [1]], [[-1.0, 2.0], [-1.0]]), 1.0),
    "two rows share x1: sums on its row": (
        [[(0, 1.0), (1, 1.0)], [(1, 2.0), (2, 1.0)]], [1.0, 2.0], [1.0, 3.0],
        # row 1: -1 from the first, 3 * 2 * (2 - 4) = -12 from the second
        ([0, 1, 2], [[0, 1], [1, 2], [2]], [[-1.0, 2.0], [-13.0, 12.0], [-9.0]]), 13.0),
    "an empty row adds its constant only": (
        [[], [(3, 2.0)]], [5.0, 1.0], [2.0, 1.0], ([3], [[3]], [[0.0]]), 51.0),
    "the first row is taken whatever its weight": (
        [[(0, 1.0)], [(1, 1.0)]], [1.0, 1.0], [0.0, 0.0], ([0], [[0]], [[-0.0]]), 0.0),
    "a later row of weight zero adds nothing": (
        [[(0, 1.0)], [(0, 1.0), (1, 1.0)]], [0.0, 1.0], [1.0, 0.0], ([0], [[0]], [[1.0]]), 0.0),
    "cancelled entries leave, their row stays": (
        [[(0, 1.0), (1, 1.0)], [(0, 1.0), (1, 1.0)]], [0.0, 0.0], [1.0, -1.0],
        ([0, 1], [[], []], [[], []]), 0.0),
}


@pytest.mark.parametrize("rows, rhs, weights, expected, constant", SPECIFIED.values(),
                         ids=SPECIFIED.keys())
def test_specified_penalties(rows, rhs, weights, expected, constant):
    form, got = check_against_composed(rows, rhs, weights)
    assert (form.index_list, form.index_list_list, form.coef_list_list) == expected
    assert got == constant


def test_energy_plus_constant_is_the_weighted_squares():
    rows = [[(0, 3.0), (2, -2.0), (5, 1.0)], [(1, 1.0), (2, 1.0), (5, 1.0)]]
    rhs, weights = [1.0, 2.0], [2.0, 0.5]
    form, constant = va.penalty_eq(*csr(rows), rhs, weights)
    for mask in range(64):
        ones = {v for v in range(6) if mask >> v & 1}
        want = sum(w * (sum(a for i, a in row if i in ones) - b) ** 2
                   for row, b, w in zip(rows, rhs, weights))
        assert energy(form, ones) + Fraction(constant) == want


@pytest.mark.parametrize("rhs, weights, expected", [
    # 0.1 as a float32 squared: the exact value needs more than a double
    ([0.1], [1.0], float(Fraction(f32(0.1)) ** 2)),
    # terms that a plain double sum would lose to cancellation
    ([2.0 ** 30, 1.0, 2.0 ** 30], [1.0, 1.0, -1.0], 1.0),
    ([INF], [1.0], INF),
    ([1.0, INF], [NAN, 1.0], NAN),
])
def test_constant_is_the_nearest_double(rhs, weights, expected):
    rows = [[] for _ in rhs]
    _, constant = va.penalty_eq(*csr(rows), rhs, weights)
    assert constant == expected or (math.isnan(expected) and math.isnan(constant))


ERRORS = {
    "indptr empty": (([], [], [], [], []), "indptr is empty: it holds one entry more than there are rows"),
    "indices and coefs": (([0, 2], [0, 1], [1.0], [0.0], [1.0]),
                          "indices and coefs differ in length (2 and 1)"),
    "rhs short": (([0, 1, 2], [0, 1], [1.0, 1.0], [0.0], [1.0, 1.0]),
                  "rhs has 1 entry but indptr describes 2 rows"),
    "weights long": (([0, 1], [0], [1.0], [0.0], [1.0, 1.0]),
                     "weights has 2 entries but indptr describes 1 row"),
    "indptr start": (([1, 2], [0, 1], [1.0, 1.0], [0.0], [1.0]),
                     "indptr starts at 1, not at 0"),
    "indptr descends": (([0, 2, 1, 2], [0, 1], [1.0, 1.0], [0.0] * 3, [1.0] * 3),
                        "indptr descends at position 2 (2, then 1)"),
    "indptr end": (([0, 1], [0, 1], [1.0, 1.0], [0.0], [1.0]),
                   "indptr ends at 1, not at len(indices) = 2"),
    "row repeats an index": (([0, 1, 3], [4, 2, 2], [1.0] * 3, [0.0] * 2, [1.0] * 2),
                             "row 1: indices do not strictly ascend at position 2 (2, then 2)"),
    "row descends": (([0, 2], [5, 3], [1.0] * 2, [0.0], [1.0]),
                     "row 0: indices do not strictly ascend at position 1 (5, then 3)"),
}


@pytest.mark.parametrize("args, message", ERRORS.values(), ids=ERRORS.keys())
def test_rows_out_of_form(args, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        va.penalty_eq(*args)


@pytest.mark.parametrize("position, value, message", [
    (0, "ab", "argument 'indptr': a str cannot be converted into a vector"),
    (1, [0, -1], "can't convert negative int to unsigned"),
    (2, [None], "argument 'coefs': must be real number, not NoneType"),
    (4, 3.0, "argument 'weights'"),
])
def test_argument_errors_name_the_parameter(position, value, message):
    args = [[0, 2], [0, 1], [1.0, 1.0], [1.0], [1.0]]
    args[position] = value
    with pytest.raises((TypeError, OverflowError), match=re.escape(message)):
        va.penalty_eq(*args)


def test_keywords():
    args = dict(indptr=[0, 2], indices=[0, 1], coefs=[1.0, 1.0], rhs=[1.0], weights=[1.0])
    by_keyword = va.penalty_eq(**args)
    by_position = va.penalty_eq(*args.values())
    assert form_bits(by_keyword[0]) == form_bits(by_position[0])
    assert by_keyword[1] == by_position[1]


BUFFERS = {
    "numpy, the dtypes scipy uses": lambda a: (
        np.array(a[0], np.int32), np.array(a[1], np.int32), np.array(a[2], np.float64),
        np.array(a[3], np.float64), np.array(a[4], np.float64)),
    "numpy float32, uint64": lambda a: (
        np.array(a[0], np.uint64), np.array(a[1], np.uint64), np.array(a[2], np.float32),
        np.array(a[3], np.float32), np.array(a[4], np.float32)),
    "array.array": lambda a: (array.array("q", a[0]), array.array("Q", a[1]),
                              array.array("d", a[2]), array.array("f", a[3]),
                              array.array("d", a[4])),
    "strided numpy": lambda a: tuple(np.repeat(np.array(x, np.float64 if k > 1 else np.int64), 2)[::2]
                                     for k, x in enumerate(a)),
}


@pytest.mark.parametrize("convert", BUFFERS.values(), ids=BUFFERS.keys())
def test_buffers_read_as_sequences(convert):
    rng = random.Random(5)
    rows = [[(j, rng.choice([0.1, -2.0, 1 / 3])) for j in sorted(rng.sample(range(30), 8))]
            for _ in range(5)]
    args = (*csr(rows), [0.7, 1.0, -1.0, 2.0, 0.0], [1.0, 0.3, 2.0, -1.0, 1.0])
    from_lists = va.penalty_eq(*args)
    from_buffers = va.penalty_eq(*convert(args))
    assert form_bits(from_buffers[0]) == form_bits(from_lists[0])
    assert from_buffers[1] == from_lists[1]


@pytest.mark.parametrize("bad, message", [
    (np.array([0, -1], np.int64), "can't convert negative int to unsigned"),
    (np.array([0.0, 1.0]), "argument 'indices'"),
])
def test_buffer_errors_are_the_sequence_errors(bad, message):
    args = [[0, 2], bad, [1.0, 1.0], [1.0], [1.0]]
    with pytest.raises((TypeError, OverflowError)) as from_buffer:
        va.penalty_eq(*args)
    args[1] = list(bad)
    with pytest.raises((TypeError, OverflowError)) as from_list:
        va.penalty_eq(*args)
    assert type(from_buffer.value) is type(from_list.value)
    assert message in str(from_buffer.value)


def test_arguments_changed_during_conversion_are_read_as_given():
    indices = [0, 1]
    coefs = [1.0, Touch(lambda: indices.append(7), 2)]
    form, _ = va.penalty_eq([0, 2], indices, coefs, [0.0], [1.0])
    assert form.index_list == [0, 1]


def test_no_leak():
    args = ([0, 3, 5], [0, 4, 9, 1, 4], [1.0, 2.0, 3.0, -1.0, 1.0], [1.0, 2.0], [1.0, 0.5])
    assert_no_leak(lambda: va.penalty_eq(*args), *args)
    bad = ([0, 2], [3, 3], [1.0, 1.0], [0.0], [1.0])
    assert_no_leak(lambda: va.penalty_eq(*bad), *bad)


@needs_address_limit
@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="the sanitizers reserve terabytes of address space")
def test_a_form_that_does_not_fit_raises_memory_error():
    # one row of 40 000 variables: 800 million entries, about 10 GB
    setup = """
        n = 40_000
        indptr = np.array([0, n], np.int64)
        indices = np.arange(n, dtype=np.int64)
        coefs = np.ones(n, np.float32)
        va.penalty_eq(indptr[:1], indices[:0], coefs[:0], [], [])  # module loaded
    """
    outcome = run_limited(setup, "va.penalty_eq(indptr, indices, coefs, [1.0], [1.0])",
                          256 << 20)
    assert outcome.startswith("MemoryError: penalty_eq: the result needs "), outcome


def nan_signs(quad):
    return [[math.copysign(1.0, c) for c in row if math.isnan(c)] for row in quad.coef_list_list]


# Terms of opposite NaNs meet in one sum: the fold keeps the running sum's,
# whichever order the rows come in.
@pytest.mark.parametrize("first, second", [(NAN, -NAN), (-NAN, NAN)])
@pytest.mark.parametrize("width", [2, 400])  # one row at a time, or in blocks
def test_nan_signs_equal_the_fold(first, second, width):
    rows = [[(0, 1.0)] + [(j, first) for j in range(1, width)],
            [(0, 1.0)] + [(j, second) for j in range(1, width)],
            [(j, 1.0) for j in range(width)]] * 8
    rhs, weights = [0.0] * len(rows), [1.0] * len(rows)
    form, _ = va.penalty_eq(*csr(rows), rhs, weights)
    signs = nan_signs(form)
    assert signs == nan_signs(composed(rows, rhs, weights))
    assert signs[0][0] == math.copysign(1.0, first)


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


def malloc_in_use():
    """Bytes malloc has handed out and not had back (glibc), None elsewhere."""
    libc = ctypes.CDLL(None)
    if not hasattr(libc, "mallinfo2"):
        return None
    libc.mallinfo2.restype = _MallInfo2
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


@pytest.mark.skipif(malloc_in_use() is None, reason="needs glibc's mallinfo2")
def test_a_form_of_cancelled_entries_holds_no_spare_room():
    # the same 4000 dense rows added and taken away: a bound of 8 million
    # entries, built in blocks, and a result of none (its 4000 rows stay,
    # empty): what the result holds, not what malloc keeps for later
    n = 4000
    args = ([0, n, 2 * n], list(range(n)) * 2, [1.0] * (2 * n), [1.0, 1.0], [1.0, -1.0])
    before = malloc_in_use()
    form, _ = va.penalty_eq(*args)
    held = malloc_in_use() - before
    assert sum(map(len, form.index_list_list)) == 0 and len(form.index_list) == n
    assert held < 1 << 20, held


@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="the sanitizers reserve terabytes of address space")
@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 2, reason="needs two processors to take one away")
def test_need_counts_a_builder_per_thread_the_process_may_use():
    # one row of 40 000 variables, refused: its need names 25 bytes of
    # builder scratch a variable for each thread, the processors this
    # process may run on, not those of the host
    setup = """
        n = 40_000
        indptr, indices = np.array([0, n], np.int64), np.arange(n, dtype=np.int64)
        coefs = np.ones(n, np.float32)
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:{cpus}])
    """
    needs = {}
    for cpus in (1, 2):
        outcome = run_limited(setup.format(cpus=cpus),
                              "va.penalty_eq(indptr, indices, coefs, [1.0], [1.0])", 256 << 20)
        needs[cpus] = int(re.search(r"needs (\d+) bytes", outcome).group(1))
    assert needs[2] - needs[1] == 25 * 40_000
