"""quad_energies and rows_values (veltranefunc_arrays): a form's energy and
sparse rows' values at many samples, each sample folded in one fixed order."""

import os
import re
import subprocess
import sys

import numpy as np
import pytest

from helpers import assert_no_leak, outcome_under_address_limit
from veltranefunc import Quad
from veltranefunc_arrays import Array, Matrix, penalty_eq, quad_energies, rows_values, to_bqm


def energy_fold(quad, samples, offset=0.0):
    """The documented fold: each entry's product (coef where both variables are
    1, else 0.0) added to 0.0 row by row, entry by entry; then the offset."""
    out = []
    for x in np.asarray(samples).tolist():
        total = 0.0
        for i, cols, coefs in zip(quad.index_list, quad.index_list_list, quad.coef_list_list):
            for j, c in zip(cols, coefs):
                total += c if x[i] and x[j] else 0.0
        out.append(total + offset)
    return out


def rows_fold(indptr, indices, coefs, values):
    coefs32 = np.asarray(coefs, np.float32).tolist()
    out = []
    for x in np.asarray(values).tolist():
        row = []
        for r in range(len(indptr) - 1):
            total = 0.0
            for k in range(indptr[r], indptr[r + 1]):
                total += coefs32[k] * x[indices[k]]
            row.append(total)
        out.append(row)
    return out


def random_form(rng, n, density=0.3):
    """A form in form over n binary indices, with coefficients of very
    different sizes so that another order of addition gives other bits."""
    index_list, cols_list, coefs_list = [], [], []
    for i in range(n):
        cols = [j for j in range(n) if rng.random() < density]
        if not cols and rng.random() < 0.5:
            continue
        index_list.append(i)
        cols_list.append(cols)
        scale = 10.0 ** rng.integers(-3, 8, len(cols))
        coefs_list.append((rng.standard_normal(len(cols)) * scale).astype(np.float32).tolist())
    return Quad(index_list, cols_list, coefs_list)


def bits_of(values):
    return np.asarray(values, np.float64).view(np.uint64).tolist()


# ---- quad_energies ----


@pytest.mark.parametrize("seed", range(6))
def test_energies_equal_the_fold_bit_for_bit(seed):
    rng = np.random.default_rng(seed)
    n = int(rng.integers(1, 40))
    quad = random_form(rng, n)
    # extra columns the form does not use are allowed
    samples = rng.integers(0, 2, size=(int(rng.integers(1, 60)), n + 3), dtype=np.int8)
    offset = float(rng.standard_normal() * 1e6)
    result = quad_energies(quad, samples, offset)
    assert isinstance(result, Array) and memoryview(result).format == "d"
    assert bits_of(result) == bits_of(energy_fold(quad, samples, offset))


def test_energies_agree_with_dimod():
    pytest.importorskip("dimod")
    rng = np.random.default_rng(7)
    quad = random_form(rng, 30)
    samples = rng.integers(0, 2, size=(50, 30), dtype=np.int8)
    bqm = to_bqm(quad, list(range(30)), 2.5)
    expected = bqm.energies((samples, list(range(30))))
    assert np.allclose(np.asarray(quad_energies(quad, samples, 2.5)), expected,
                       rtol=1e-9, atol=1e-6)


def test_the_order_is_rows_then_entries_then_offset():
    # big + 1 + 1 - big is 0 when folded left (each 1 is lost to rounding)
    # and 2 in any order that adds the ones together or the offset first.
    big = float(np.float32(1e16))
    quad = Quad([0, 1], [[0, 1], [1]], [[big, 1.0], [1.0]])
    ones = np.ones((1, 2), np.uint8)
    assert list(quad_energies(quad, ones, -big)) == [0.0]
    assert energy_fold(quad, ones, -big) == [0.0]


def test_an_infinite_coefficient_of_an_inactive_entry_adds_nothing():
    quad = Quad([0, 1], [[0], [1]], [[float("inf")], [2.0]])
    result = quad_energies(quad, np.array([[0, 1], [1, 1]], np.int8))
    assert list(result) == [2.0, float("inf")]


ENERGY_SAMPLE_LAYOUTS = {
    "bool": lambda s: s.astype(np.bool_),
    "int8": lambda s: s.astype(np.int8),
    "uint8": lambda s: s.astype(np.uint8),
    "int16": lambda s: s.astype(np.int16),
    "uint32": lambda s: s.astype(np.uint32),
    "int64": lambda s: s.astype(np.int64),
    "Fortran order": lambda s: np.asfortranarray(s.astype(np.int8)),
    "every other column": lambda s: np.repeat(s.astype(np.int8), 2, axis=1)[:, ::2],
    "rows and columns reversed": lambda s: s.astype(np.int8)[::-1, ::-1],
}


@pytest.mark.parametrize("layout", ENERGY_SAMPLE_LAYOUTS.values(), ids=ENERGY_SAMPLE_LAYOUTS.keys())
def test_every_integer_format_and_layout_gives_the_same_energies(layout):
    rng = np.random.default_rng(3)
    quad = random_form(rng, 12)
    samples = layout(rng.integers(0, 2, size=(21, 12)))
    expected = energy_fold(quad, samples.astype(np.int64), 1.5)
    assert bits_of(quad_energies(quad, samples, 1.5)) == bits_of(expected)


def test_empty_form_and_zero_samples():
    empty = Quad([], [], [])
    assert list(quad_energies(empty, np.zeros((3, 0), np.int8), -2.0)) == [-2.0] * 3
    assert list(quad_energies(empty, np.ones((2, 4), np.int8))) == [0.0, 0.0]
    none = quad_energies(Quad([0], [[1]], [[1.0]]), np.zeros((0, 2), np.int8))
    assert len(none) == 0 and memoryview(none).format == "d"


# Run with the process held to one processor: the pool then has no worker
# and every map runs on the calling thread.
ONE_PROCESSOR = """
import os, sys
os.sched_setaffinity(0, {{min(os.sched_getaffinity(0))}})
sys.path[:0] = {path!r}
import numpy as np
from veltranefunc import Quad
from veltranefunc_arrays import quad_energies, rows_values
{call}
"""


def run_on_one_processor(call):
    import veltranefunc

    script = ONE_PROCESSOR.format(path=[os.path.dirname(os.path.abspath(veltranefunc.__file__)),
                                        os.path.dirname(__file__)], call=call)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="needs processor affinity")
def test_results_do_not_depend_on_the_thread_count():
    # Enough samples for the pool to split them into many tasks.
    make = """
rng = np.random.default_rng(11)
n = 200
cols = [sorted(rng.choice(n, 30, replace=False).tolist()) for _ in range(n)]
coefs = [(rng.standard_normal(30) * 10.0 ** rng.integers(-3, 8, 30)).astype(np.float32).tolist()
         for _ in range(n)]
quad = Quad(list(range(n)), cols, coefs)
samples = rng.integers(0, 2, size=(3000, n), dtype=np.int8)
values = rng.standard_normal((3000, n)) * 1e6
indptr = list(range(0, 30 * n + 1, 30))
indices = [j for c in cols for j in c]
flat = [c for row in coefs for c in row]
"""
    call = make + """
print(np.asarray(quad_energies(quad, samples, 0.25)).tobytes().hex())
print(np.asarray(rows_values(indptr, indices, flat, values)).tobytes().hex())
"""
    serial = run_on_one_processor(call).splitlines()
    scope = {"np": np, "Quad": Quad}
    exec(make, scope)
    energies = quad_energies(scope["quad"], scope["samples"], 0.25)
    values = rows_values(scope["indptr"], scope["indices"], scope["flat"], scope["values"])
    assert np.asarray(energies).tobytes().hex() == serial[0]
    assert np.asarray(values).tobytes().hex() == serial[1]
    # and both are the documented fold
    assert bits_of(np.asarray(energies)[:40]) == bits_of(
        energy_fold(scope["quad"], scope["samples"][:40], 0.25))


ENERGY_ERRORS = {
    "one-dimensional": (Quad([0], [[0]], [[1.0]]), np.zeros(3, np.int8),
                        "samples must be two-dimensional (one row per sample), not 1-dimensional"),
    "floats": (Quad([0], [[0]], [[1.0]]), np.zeros((2, 2)),
               "samples must hold integers 0 and 1, not items of format 'd'"),
    "too few columns": (Quad([0, 4], [[1, 7], [5]], [[1.0, 1.0], [1.0]]), np.zeros((2, 5), np.int8),
                        "samples have 5 columns, none for binary index 5 of qubo"),
    "too few columns for a row": (Quad([0, 1], [[9], []], [[1.0], []]), np.zeros((2, 3), np.int8),
                                  "samples have 3 columns, none for binary index 9 of qubo"),
    "value 2 in a column the form does not use": (
        Quad([0], [[0]], [[1.0]]), np.array([[0, 0, 0], [1, 0, 0], [0, 0, 2]], np.int8),
        "samples[2, 2] = 2 is neither 0 nor 1"),
    "value -1": (Quad([0], [[1]], [[1.0]]), np.array([[0, 1], [1, -1]], np.int16),
                 "samples[1, 1] = -1 is neither 0 nor 1"),
    "bool byte other than 0 and 1": (
        Quad([0], [[1]], [[1.0]]), np.frombuffer(bytes([0, 1, 7, 1]), np.bool_).reshape(2, 2),
        "samples[1, 0] = 7 is neither 0 nor 1"),
    "index_list not ascending": (
        Quad([1, 0], [[1], [0]], [[1.0], [1.0]]), np.zeros((1, 2), np.int8),
        "qubo is out of form: index_list is not strictly ascending at position 1"),
    "row without coefficients": (
        Quad([0], [[0, 1]], [[1.0]]), np.zeros((1, 2), np.int8),
        "qubo is out of form: row 0: coef_list_list[0] has length 1, "
        "index_list_list[0] length 2"),
}


@pytest.mark.parametrize("quad, samples, message", ENERGY_ERRORS.values(), ids=ENERGY_ERRORS.keys())
def test_energy_errors(quad, samples, message):
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        quad_energies(quad, samples)


def test_the_first_bad_value_is_reported_whichever_task_meets_it():
    samples = np.random.default_rng(0).integers(0, 2, size=(40_000, 6), dtype=np.int8)
    for s, j in [(39_000, 0), (25_123, 5), (25_123, 2), (31_000, 1)]:
        samples[s, j] = 5
    for _ in range(5):
        with pytest.raises(ValueError, match=re.escape("samples[25123, 2] = 5 is neither")):
            quad_energies(Quad([0], [[1]], [[1.0]]), samples)


def test_energy_argument_errors():
    quad = Quad([0], [[0]], [[1.0]])
    with pytest.raises(TypeError, match=re.escape(
            "argument 'samples': a bytes-like object is required, not 'list'")):
        quad_energies(quad, [[0, 1]])
    with pytest.raises(TypeError, match=re.escape("argument 'offset'")):
        quad_energies(quad, np.zeros((1, 1), np.int8), "1.0")
    with pytest.raises(TypeError, match=re.escape("argument 'qubo'")):
        quad_energies([0], np.zeros((1, 1), np.int8))


def test_energies_that_cannot_fit_raise_memory_error_before_allocating():
    outcome = outcome_under_address_limit(
        "samples = np.zeros((2 ** 40, 0), np.int8)",
        "vfa.quad_energies(vf.Quad([], [], []), samples)", margin=64 << 20)
    assert outcome.startswith("MemoryError: quad_energies: the result needs 8796093022208 bytes")


# ---- rows_values ----


@pytest.mark.parametrize("seed", range(5))
def test_rows_values_equal_the_fold_bit_for_bit(seed):
    rng = np.random.default_rng(100 + seed)
    v = int(rng.integers(1, 30))
    rows = [sorted(rng.choice(v, int(rng.integers(0, v + 1)), replace=False).tolist())
            for _ in range(int(rng.integers(0, 12)))]
    indptr = np.cumsum([0] + [len(r) for r in rows]).tolist()
    indices = [j for r in rows for j in r]
    coefs = (rng.standard_normal(len(indices)) * 10.0 ** rng.integers(-3, 8, len(indices))).tolist()
    values = rng.standard_normal((int(rng.integers(0, 40)), v)) * 1e4
    result = rows_values(indptr, indices, coefs, values)
    assert isinstance(result, Matrix) and result.shape == (len(values), len(rows))
    expected = rows_fold(indptr, indices, coefs, values)
    assert np.asarray(result).view(np.uint64).tolist() == [bits_of(row) for row in expected]
    dense = np.zeros((len(rows), v))
    for r in range(len(rows)):
        dense[r, indices[indptr[r]:indptr[r + 1]]] = np.float32(coefs[indptr[r]:indptr[r + 1]])
    assert np.allclose(np.asarray(result), values @ dense.T, rtol=1e-9, atol=1e-6)


def test_rows_values_of_the_rows_penalty_eq_reads():
    # x0 + x1 = 1 and x1 + 2 x2 = 2: the rows are 0 where the penalty is 0
    indptr, indices, coefs = [0, 2, 4], [0, 1, 1, 2], [1.0, 1.0, 1.0, 2.0]
    form, constant = penalty_eq(indptr, indices, coefs, [1.0, 2.0], [1.0, 1.0])
    samples = np.array([[1, 0, 1], [0, 1, 0], [1, 1, 1]], np.int8)
    rows = np.asarray(rows_values(indptr, indices, coefs, samples.astype(np.float64)))
    assert rows.tolist() == [[1.0, 2.0], [1.0, 1.0], [2.0, 3.0]]
    penalties = ((rows - [1.0, 2.0]) ** 2).sum(axis=1)
    assert np.asarray(quad_energies(form, samples, constant)).tolist() == penalties.tolist()


def test_rows_values_empty_cases():
    assert rows_values([0], [], [], np.zeros((3, 2))).shape == (3, 0)
    assert rows_values([0, 1], [0], [2.0], np.zeros((0, 2))).shape == (0, 1)
    assert memoryview(rows_values([0, 0, 0], [], [], np.ones((2, 5)))).tolist() == [[0.0, 0.0]] * 2


VALUES = np.arange(6.0).reshape(2, 3)
ROWS_ERRORS = {
    "empty indptr": (([], [], [], VALUES),
                     "indptr is empty: it holds one entry more than there are rows"),
    "indices and coefs": (([0, 2], [0, 1], [1.0], VALUES),
                          "indices and coefs differ in length (2 and 1)"),
    "indptr end": (([0, 1], [0, 1], [1.0, 1.0], VALUES),
                   "indptr ends at 1, not at len(indices) = 2"),
    "not ascending": (([0, 2], [1, 0], [1.0, 1.0], VALUES),
                      "row 0: indices do not strictly ascend at position 1 (1, then 0)"),
    "index past the columns": (([0, 1, 3], [0, 1, 3], [1.0] * 3, VALUES),
                               "indices[2] = 3 is past the 3 columns of values"),
    "one-dimensional values": (([0, 1], [0], [1.0], np.zeros(3)),
                               "values must be two-dimensional (one row per sample), "
                               "not 1-dimensional"),
    "float32 values": (([0, 1], [0], [1.0], VALUES.astype(np.float32)),
                       "values must hold float64 items, not items of format 'f'"),
    "integer values": (([0, 1], [0], [1.0], VALUES.astype(np.int64)),
                       "values must hold float64 items, not items of format 'l'"),
    "Fortran-ordered values": (([0, 1], [0], [1.0], np.asfortranarray(VALUES)),
                               "values must be C-contiguous (numpy.ascontiguousarray makes a "
                               "copy that is)"),
}


@pytest.mark.parametrize("args, message", ROWS_ERRORS.values(), ids=ROWS_ERRORS.keys())
def test_rows_values_errors(args, message):
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        rows_values(*args)


def test_rows_values_that_cannot_fit_raise_memory_error_before_allocating():
    outcome = outcome_under_address_limit(
        "values = np.zeros((2 ** 40, 0))",
        "vfa.rows_values([0, 0], [], [], values)", margin=64 << 20)
    assert outcome.startswith("MemoryError: rows_values: the result needs 8796093022208 bytes")


@pytest.mark.parametrize("fails", [False, True])
def test_no_leak(fails):
    quad = Quad([0], [[1]], [[1.0]])
    samples = np.array([[0, 1], [1, 1 + fails]], np.int8)
    values = np.ones((4, 3))
    indices = [0, 5 if fails else 2]
    assert_no_leak(lambda: quad_energies(quad, samples, 0.5), quad, samples, repeat=2000)
    assert_no_leak(lambda: rows_values([0, 2], indices, [1.0, 2.0], values), values, repeat=2000)
