"""quad_tocoo (veltranefunc_arrays): the entries of quad_todict as a list of
names and three arrays with the buffer protocol."""

import copy
import gc
import hashlib
import os
import random
import subprocess
import sys
import textwrap

import numpy as np
import pytest

from helpers import (Touch, assert_no_leak, index_error, needs_address_limit, quad_tuple,
                     raises_native_failure)
from todict_cases import (
    ARGUMENT_ERROR_CASES,
    ARRAY_EXPORT_CASES,
    FORM_FAILURE_CASES,
    NAME_FAILURE_CASES,
    large_quad,
    random_export_case,
    reference,
)
from veltranefunc import Lin, Quad, quad_todict
from veltranefunc_arrays import quad_tocoo, quad_tovectors


def as_items(result):
    """The arrays read back as the dict's items, in array order."""
    variables, rows, cols, coefs = result
    return [((variables[r], variables[c]), coef) for r, c, coef in
            zip(memoryview(rows).tolist(), memoryview(cols).tolist(), memoryview(coefs).tolist())]


def assert_same_as_dict(result, expected_dict):
    variables = result[0]
    items = as_items(result)
    assert items == list(expected_dict.items())  # order too
    assert [str(v) for _, v in items] == [str(v) for v in expected_dict.values()]  # sign of zero
    # exactly the names the entries use, ascending
    assert variables == sorted({name for key in expected_dict for name in key})


@pytest.mark.parametrize("rows,cols,coefs,binindex_index,items", ARRAY_EXPORT_CASES)
def test_same_entries_as_the_dict(rows, cols, coefs, binindex_index, items):
    quad = Quad(rows, cols, coefs)
    result = quad_tocoo(quad, binindex_index)
    assert type(result) is tuple and len(result) == 4
    assert all(type(name) is tuple for name in result[0])
    assert_same_as_dict(result, quad_todict(quad, binindex_index))
    assert as_items(result) == reference(rows, cols, coefs, binindex_index)


def test_array_formats():
    _, rows, cols, coefs = quad_tocoo(Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]]),
                                      [[0, 0], [0, 1]])
    for array, fmt in ((rows, "I"), (cols, "I"), (coefs, "f")):
        view = memoryview(array)
        assert (view.format, view.itemsize, view.ndim, view.shape) == (fmt, 4, 1, (3,))
        assert view.readonly
        assert len(array) == 3
    assert np.asarray(rows).dtype == np.uint32 and np.asarray(coefs).dtype == np.float32


def test_keywords_and_signature():
    result = quad_tocoo(binindex_index=[[1, 2]], qubo=Quad([0], [[0]], [[1.0]]))
    assert as_items(result) == [(((1, 2), (1, 2)), 1.0)]
    assert quad_tocoo.__text_signature__ == "(qubo, binindex_index)"


@pytest.mark.parametrize("qubo,binindex_index,error,message", ARGUMENT_ERROR_CASES)
def test_argument_errors(qubo, binindex_index, error, message):
    with pytest.raises(error) as info:
        quad_tocoo(qubo, binindex_index)
    with pytest.raises(error) as same:
        quad_todict(qubo, binindex_index)
    assert str(info.value) == str(same.value)
    if message is not None:
        assert str(info.value) == message


EXPORTS = [pytest.param(quad_tocoo, id="quad_tocoo"),
           pytest.param(quad_tovectors, id="quad_tovectors")]


@pytest.mark.parametrize("export", EXPORTS)
@pytest.mark.parametrize("rows,cols,coefs,binindex_index,length,index", FORM_FAILURE_CASES)
def test_missing_lists_are_value_errors(export, rows, cols, coefs, binindex_index, length,
                                        index):
    # the same forms end in NativeFailure in quad_todict
    quad = Quad(rows, cols, coefs)
    names = copy.deepcopy(binindex_index)
    table = "index_list_list" if len(cols) == length else "coef_list_list"
    with pytest.raises(ValueError) as info:
        export(quad, names)
    assert str(info.value) == (
        f"qubo is out of form: {table} has length {length}, index_list length {len(rows)}")
    with raises_native_failure(index_error(length, index)):
        quad_todict(quad, names)
    assert quad_tuple(quad) == (rows, cols, coefs)
    assert names == binindex_index


@pytest.mark.parametrize("export", EXPORTS)
@pytest.mark.parametrize("rows,cols,coefs,binindex_index,length,index,message",
                         NAME_FAILURE_CASES)
def test_a_binary_index_without_a_name_is_a_value_error(
        export, rows, cols, coefs, binindex_index, length, index, message):
    quad = Quad(rows, cols, coefs)
    names = copy.deepcopy(binindex_index)
    with pytest.raises(ValueError) as info:
        export(quad, names)
    assert str(info.value) == message
    assert quad_tuple(quad) == (rows, cols, coefs)
    assert names == binindex_index


@pytest.mark.parametrize("bad,index", [([(60, 6000), (3, 7000), (40, 8000)], 7000)])
def test_failure_on_a_pool_thread_is_the_earliest_row(bad, index):
    quad = large_quad(64, 1024, bad)
    for _ in range(3):
        with pytest.raises(ValueError, match=f"^binindex_index has no name for binary index "
                                             f"{index}: it has 1024 entries$"):
            quad_tocoo(quad, [[0, b] for b in range(1024)])


@pytest.mark.parametrize(
    "quad,names",
    [
        (large_quad(64, 1024), [[b // 10, b % 10] for b in range(1024)]),  # ordered
        # columns 0..99 only, so the names of 100..1023 are left out and ranks renumbered
        (large_quad(300, 100), [[b % 7, b] for b in range(1024)]),
    ],
)
def test_large_forms_match_the_dict(quad, names):
    assert_same_as_dict(quad_tocoo(quad, names), quad_todict(quad, names))


def test_large_unordered_form_matches_the_dict():
    rng = random.Random(11)
    names = [[rng.randrange(40), rng.randrange(40)] for _ in range(400)]
    rows = rng.sample(range(400), 60)
    cols = [[rng.randrange(400) for _ in range(rng.randrange(100, 500))] for _ in rows]
    quad = Quad(rows, cols, [[rng.uniform(-5, 5) for _ in row] for row in cols])
    assert_same_as_dict(quad_tocoo(quad, names), quad_todict(quad, names))


def test_reads_the_quad_under_a_shared_borrow():
    quad = Quad([0], [[0]], [[1.0]])
    replace = Touch(lambda: setattr(quad, "index_list", [5]))
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        quad_tocoo(quad, [[0, replace]])
    assert quad_tuple(quad) == ([0], [[0]], [[1.0]])
    # a reader may read meanwhile
    read = Touch(lambda: quad_tocoo(quad, [[0, 0]]))
    assert as_items(quad_tocoo(quad, [[0, read]])) == [(((0, 1), (0, 1)), 1.0)]


def test_numpy_views_the_arrays_in_place():
    _, rows, cols, coefs = quad_tocoo(large_quad(4, 300), [[0, b] for b in range(300)])
    arrays = [np.asarray(a) for a in (rows, cols, coefs)]
    again = [np.asarray(a) for a in (rows, cols, coefs)]
    for first, second in zip(arrays, again):
        assert first.ctypes.data == second.ctypes.data  # a copy would have moved
        assert not first.flags.writeable
    r, c, q = arrays
    # rows and cols are the two halves of the same 8-byte keys
    assert r.strides == c.strides == (8,) and q.strides == (4,)
    assert abs(r.ctypes.data - c.ctypes.data) == 4
    assert r.tolist() == [i // 300 for i in range(1200)]
    assert c.tolist() == [i % 300 for i in range(1200)]
    assert np.array_equal(q, np.tile(np.arange(300, dtype=np.float32), 4))


def test_buffer_requests_that_cannot_be_met_are_refused():
    _, rows, _, coefs = quad_tocoo(Quad([0], [[0, 1]], [[1.0, 2.0]]), [[0, 0], [0, 1]])
    with pytest.raises(BufferError, match="strided"):
        hashlib.sha256(rows)  # asks for plain contiguous bytes
    assert hashlib.sha256(coefs).digest() == hashlib.sha256(
        np.array([1.0, 2.0], np.float32).tobytes()).digest()
    with pytest.raises(TypeError, match="not writable"):
        (np.ctypeslib.ctypes.c_float * 2).from_buffer(coefs)
    with pytest.raises(TypeError):
        type(coefs)()


ARRAY_CLASS_SCRIPT = """
import veltranefunc as vf, veltranefunc_arrays as va
cls = type(va.quad_tocoo(vf.Quad([0], [[0]], [[1.0]]), [[0, 0]])[3])
for change in [
    "cls.__new__ = staticmethod(lambda c, *a: object.__new__(c))",
    "cls.extra = 1",
    "del cls.__len__",
]:
    try:
        exec(change)
    except TypeError:
        continue
    raise SystemExit(f"accepted: {change}")
"""


def test_the_array_class_is_immutable():
    # In a fresh interpreter: a class that does accept a change would stay
    # changed for every later test.
    result = subprocess.run([sys.executable, "-c", ARRAY_CLASS_SCRIPT], capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 0, result.stderr


def test_views_keep_the_memory_alive():
    quad = large_quad(8, 500)
    views = [np.asarray(a) for a in quad_tocoo(quad, [[0, b] for b in range(500)])[1:]]
    gc.collect()
    for _ in range(3):  # reuse of freed memory would change what the views read
        quad_tocoo(quad, [[1, b] for b in range(500)])
    assert views[0].tolist() == [i // 500 for i in range(4000)]
    assert views[2].tolist() == [float(i % 500) for i in range(4000)]


def test_no_leak():
    quad = Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]])
    names = [[0, 0], [0, 2**70 % 2**64], [9, 9]]
    bad = Quad([0, 1], [[0, 1], [3]], [[1.0, 2.0], [3.0]])
    large = large_quad(16, 256)
    large_names = [[0, b] for b in range(256)]
    assert_no_leak(lambda: quad_tocoo(quad, names), quad, names)
    assert_no_leak(lambda: quad_tocoo(bad, names), bad, names)
    assert_no_leak(lambda: [np.asarray(a).sum() for a in quad_tocoo(large, large_names)[1:]],
                   large, large_names, repeat=300)


def run_child(script):
    """Runs the script in a fresh interpreter, under an address-space limit
    that the script sets on itself once its input is built."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True,
                          text=True, timeout=120, env=env)


@needs_address_limit
@pytest.mark.skipif(
    bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
    reason="the sanitizer's allocator aborts instead of failing an allocation",
)
def test_memory_error_when_the_arrays_cannot_fit():
    # About 1.45 million entries: 17 MB of arrays, with 8 MB of room left.
    script = """
        import resource
        from veltranefunc import Lin, pow_lin
        from veltranefunc_arrays import quad_tocoo
        n = 1700
        quad = pow_lin(Lin(range(n), [1.0] * n))
        names = [[0, b] for b in range(n)]
        with open("/proc/self/statm") as statm:
            mapped = int(statm.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (mapped + (8 << 20), resource.RLIM_INFINITY))
        try:
            quad_tocoo(quad, names)
        except MemoryError as error:
            print("MemoryError:", error)
        small = quad_tocoo(pow_lin(Lin([0, 1], [1.0, 2.0])), [[0, 0], [0, 1]])
        print(len(small[1]))
    """
    child = run_child(script)
    assert child.returncode == 0, child.stderr
    first, second = child.stdout.splitlines()
    assert first.startswith("MemoryError: quad_tocoo: the result needs ")
    assert second == "3"


@pytest.mark.parametrize("first", ["veltranefunc", "veltranefunc_arrays"])
def test_both_modules_raise_one_native_failure_class(first):
    script = f"""
        from veltranefunc import Lin, Quad, quad_todict
        from veltranefunc_arrays import obj_bin_constant
        bad = Quad([0, 1], [[0]], [[1.0], [1.0]])  # no column list for row 1
        calls = {{"veltranefunc": lambda: quad_todict(bad, [[0, 0], [0, 1]]),
                  # a row beyond variable_range
                  "veltranefunc_arrays": lambda: obj_bin_constant(bad, Lin([], []), [[0.0]])}}
        order = ["{first}"] + [name for name in calls if name != "{first}"]
        classes = []
        for name in order:
            try:
                calls[name]()
            except BaseException as failure:
                classes.append(type(failure))
        print(len(classes), classes[0] is classes[1], classes[0].__name__)
    """
    child = run_child(script)
    assert child.returncode == 0, child.stderr
    assert child.stdout.split() == ["2", "True", "NativeFailure"]


def test_one_quad_class_in_the_process():
    import veltranefunc_arrays

    assert not {"Quad", "Lin"} & set(veltranefunc_arrays.__all__)
    gc.collect()
    quad_classes = [o for o in gc.get_objects() if isinstance(o, type) and o.__name__ == "Quad"]
    assert quad_classes == [Quad]
    lin_classes = [o for o in gc.get_objects() if isinstance(o, type) and o.__name__ == "Lin"]
    assert lin_classes == [Lin]


def to_bqm_via_arrays(dimod, result):
    """The README's handoff to dimod."""
    variables, rows, cols, coefs = result
    r, c, q = np.asarray(rows), np.asarray(cols), np.asarray(coefs)
    linear = np.bincount(r[r == c], weights=q[r == c], minlength=len(variables))
    return dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (r[r != c], c[r != c], q[r != c]), 0.0, "BINARY", variable_order=variables)


@pytest.mark.parametrize("seed", range(6))
def test_dimod_model_from_the_arrays_equals_the_one_from_the_dict(seed):
    dimod = pytest.importorskip("dimod")
    rng = random.Random(seed)
    quad, names = random_export_case(rng)

    from_dict = dimod.BinaryQuadraticModel.from_qubo(quad_todict(quad, names))
    from_arrays = to_bqm_via_arrays(dimod, quad_tocoo(quad, names))
    assert set(from_arrays.variables) == set(from_dict.variables)
    assert from_arrays.linear == from_dict.linear
    assert from_arrays.quadratic == from_dict.quadratic
    assert from_arrays == from_dict
    labels = list(from_dict.variables)
    samples = [{v: rng.randrange(2) for v in labels} for _ in range(20)]
    assert np.array_equal(from_arrays.energies(samples), from_dict.energies(samples))


def test_scipy_handoff():
    sparse = pytest.importorskip("scipy.sparse")
    quad = Quad([0, 1], [[0, 1], [0]], [[1.0, 2.0], [3.0]])
    variables, rows, cols, coefs = quad_tocoo(quad, [[0, 0], [0, 1]])
    matrix = sparse.coo_array((np.asarray(coefs), (np.asarray(rows), np.asarray(cols))),
                              shape=(len(variables),) * 2)
    assert matrix.toarray().tolist() == [[1.0, 2.0], [3.0, 0.0]]
