"""Numeric buffers given where a list is read (numpy arrays, array.array,
memoryview, bytes): whichever way the module reads them, the result and
every error are those of reading the same object item by item.

The item-by-item reference is the same object behind a plain Python
sequence (`Items`), whose length and iteration are the object's own: the
module cannot read it in bulk, so it sees exactly the items the object
hands out."""

import array
import math
import struct
import warnings

import pytest

np = pytest.importorskip("numpy")
hypothesis = pytest.importorskip("hypothesis")
from hypothesis import given, settings, strategies as st  # noqa: E402

import veltranefunc as vf  # noqa: E402
import veltranefunc_arrays as vfa  # noqa: E402

# numpy before 2.0 (the one that loads under Wine 8, say) takes a bool scalar
# as an index, with a DeprecationWarning, and names it numpy.bool_: the bool
# cases hold from numpy 2.0 on.
BOOL_IS_INDEX = np.lib.NumpyVersion(np.__version__) < "2.0.0"


class Items:
    """The wrapped object as a sequence that can only be read item by item."""

    def __init__(self, wrapped):
        self.wrapped = wrapped

    def __len__(self):
        return len(self.wrapped)

    def __iter__(self):
        return iter(self.wrapped)

    def __getitem__(self, i):
        return self.wrapped[i]


def double_bits(values):
    return [struct.pack("<d", v) for v in values]


def outcome(read, value):
    """What read(value) gives, with the warnings it raised: the result, or
    the exception's type and message."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = ("result", read(value))
        except BaseException as error:  # NativeFailure derives from BaseException
            result = ("error", type(error), str(error))
    return result, [(w.category, str(w.message)) for w in caught]


def assert_same_as_item_by_item(read, value):
    assert outcome(read, value) == outcome(read, Items(value))


def released():
    view = memoryview(b"ab")
    view.release()
    return view


def set_index_list(value):
    lin = vf.Lin([], [])
    lin.index_list = value
    return lin.index_list


# One-dimensional readers: the places an index list or a coefficient list is
# read, each returning what it read.
READERS = {
    "Lin index_list": lambda v: vf.Lin(v, []).index_list,
    "Lin coef_list": lambda v: double_bits(vf.Lin([], v).coef_list),
    # integer bounds, read unrounded: their errors show the values read
    "layout_bin bounds": lambda v: vfa.layout_bin(v, v),
}

MORE_READERS = {
    **READERS,
    "index_list setter": set_index_list,
    "where_list": lambda v: vf.where_list(v, 3),
    "times_coef_list": lambda v: double_bits(vf.times_coef_list(1.0, v)),
    "Quad index_list": lambda v: vf.Quad(v, [], []).index_list,
}

DTYPES = [
    "int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64",
    "float16", "float32", "float64", "longdouble", "bool", "complex64", "complex128",
]

SNAN64 = struct.unpack("<d", struct.pack("<Q", 0x7FF0000000000001))[0]

VALUES = {
    "in range": [0, 1, 2, 7, 100],
    "negative": [3, -1, 5],
    "large": [2**31 + 1, 2**53 + 1, 2**62 + 2**40 + 1, 2**62 + 2**38 + 1],  # the last rounds twice
    "top": [2**63 - 1, 2**63, 2**63 + 2**39 + 1, 2**64 - 1],
    "fraction": [0.5, 1.25, -2.75],
    "nan": [1.0, math.nan, -math.nan],
    "signalling nan": [SNAN64],
    "inf": [math.inf, -math.inf],
    "overflow": [1e39, -3.5e38, 3.4028235e38],
    "empty": [],
}


def numbers(values, dtype):
    """values as a numpy array of dtype, converted as numpy's astype does
    (integers wrap around)."""
    if all(isinstance(v, int) for v in values):
        base = np.array(values, dtype=np.uint64 if values and max(values) >= 2**63 else np.int64)
    else:
        base = np.array(values, dtype=np.float64)
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("ignore")
        out = base.astype(dtype)
    if dtype == "float32" and values == [SNAN64]:
        out = np.array([0x7F800001], np.uint32).view(np.float32)
    return out


def strided(a):
    return np.repeat(a, 2)[::2]


def reversed_view(a):
    return a[::-1].copy()[::-1]


def big_endian(a):
    return a.astype(a.dtype.newbyteorder(">"))


def unaligned(a):
    raw = np.zeros(a.nbytes + 1, np.uint8)
    out = raw[1:].view(a.dtype)
    out[:] = a
    return out


LAYOUTS = {
    "contiguous": lambda a: a,
    "strided": strided,
    "reversed": reversed_view,
    "big-endian": big_endian,
    "unaligned": unaligned,
}


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("values", VALUES)
@pytest.mark.parametrize("dtype", DTYPES)
def test_numpy_array_reads_as_item_by_item(dtype, values, layout):
    if dtype == "bool" and BOOL_IS_INDEX:
        pytest.skip("numpy before 2.0 takes a bool as an index")
    a = LAYOUTS[layout](numbers(VALUES[values], dtype))
    try:
        view = memoryview(a)
    except ValueError:  # numpy exports no buffer of this array: it is read item by item
        view = None
    for read in READERS.values():
        assert_same_as_item_by_item(read, a)
        if view is not None:
            assert_same_as_item_by_item(read, view)


# Some expected outcomes written out, so that the two paths agreeing is not
# all that is checked.
@pytest.mark.parametrize(
    "reader, value, expected",
    [
        ("Lin index_list", np.array([5, 0, 2**40], np.int64), [5, 0, 2**40]),
        ("Lin index_list", np.array([2**64 - 1], np.uint64), [2**64 - 1]),
        ("Lin index_list", np.arange(6, dtype=np.int16)[::-2], [5, 3, 1]),
        ("Lin index_list", array.array("b", [1, 2]), [1, 2]),
        ("Lin index_list", b"\x01\xff", [1, 255]),
        ("Lin index_list", bytearray(b"\x07"), [7]),
        ("Lin index_list", memoryview(np.array([9, 8], np.uint32)), [9, 8]),
        ("Lin index_list", np.zeros(0, np.float64), []),
        ("Lin coef_list", np.array([0.1, 1e39, -1e39], np.float64),
         double_bits([0.10000000149011612, math.inf, -math.inf])),
        ("Lin coef_list", np.array([2**62 + 2**38 + 1], np.int64), double_bits([2.0**62])),  # rounded twice
        ("Lin coef_list", np.array([True, False]), double_bits([1.0, 0.0])),
        ("Lin coef_list", array.array("d", [0.5]), double_bits([0.5])),
    ],
)
def test_bulk_results(reader, value, expected):
    assert READERS[reader](value) == expected


@pytest.mark.parametrize(
    "reader, value, error, message",
    [
        ("Lin index_list", np.array([1, -2], np.int64), OverflowError,
         "can't convert negative int to unsigned"),
        ("Lin index_list", np.array([[1, -2]], np.int8)[0], OverflowError,
         "can't convert negative int to unsigned"),
        ("Lin index_list", array.array("q", [-1]), OverflowError,
         "can't convert negative int to unsigned"),
        ("Lin index_list", np.array([1.0]), TypeError,
         "argument 'index_list': 'numpy.float64' object cannot be interpreted as an integer"),
        ("Lin index_list", np.array([True]), TypeError,
         "argument 'index_list': 'numpy.bool' object cannot be interpreted as an integer"),
        ("Lin index_list", array.array("f", [1.0]), TypeError,
         "argument 'index_list': 'float' object cannot be interpreted as an integer"),
        ("Lin index_list", np.array(3), TypeError, "argument 'index_list': iteration over a 0-d array"),
        # (iterating a released memoryview from Python code fails in the
        # interpreter itself, so this one is not compared with Items)
        ("Lin coef_list", released(), ValueError, "operation forbidden on released memoryview object"),
    ],
)
def test_bulk_errors(reader, value, error, message):
    if "numpy.bool" in message and BOOL_IS_INDEX:
        pytest.skip("numpy before 2.0 takes a bool as an index")
    with pytest.raises(error) as info:
        READERS[reader](value)
    assert str(info.value) == message


@pytest.mark.parametrize("reader", MORE_READERS)
@pytest.mark.parametrize(
    "value",
    [
        np.arange(5, dtype=np.int64),
        np.array([4, -1], np.int32),
        np.array([0.25, math.nan], np.float32),
        np.array([1.5]),
        np.zeros((2, 2), np.int64),
        np.zeros(0, np.uint8),
    ],
    ids=["int64", "negative", "float32", "float64", "2-D", "empty"],
)
def test_every_reader_reads_as_item_by_item(reader, value):
    assert_same_as_item_by_item(MORE_READERS[reader], value)


TYPECODES = [c for c in array.typecodes if c not in "uw"]
TEXT = "w" if "w" in array.typecodes else "u"  # "u" is deprecated from 3.13


@pytest.mark.parametrize("reader", READERS)
@pytest.mark.parametrize("values", VALUES)
@pytest.mark.parametrize("typecode", [*TYPECODES, TEXT])
def test_array_array_reads_as_item_by_item(typecode, values, reader):
    a = array.array(typecode)
    if typecode == TEXT:
        text = "".join(chr(65 + abs(int(v)) % 26) for v in VALUES[values] if math.isfinite(v))
        if text:  # 3.13.0's fromunicode fails on an empty "w" string
            a.fromunicode(text)
    else:
        a.frombytes(numbers(VALUES[values], np.dtype(typecode)).tobytes())
    assert_same_as_item_by_item(READERS[reader], a)
    assert_same_as_item_by_item(READERS[reader], memoryview(a))


MEMORYVIEWS = {
    "bytes as int64": lambda: memoryview(np.array([3, -4], np.int64).tobytes()).cast("q"),
    "int64 as bytes": lambda: memoryview(np.array([1, 2**40])).cast("B"),
    "as size_t": lambda: memoryview(bytes(range(16))).cast("N"),
    "as ssize_t": lambda: memoryview(b"\xff" * 8).cast("n"),
    "as bool": lambda: memoryview(b"\x00\x01\x02").cast("?"),
    "as char": lambda: memoryview(b"ab").cast("c"),
    "as pointer": lambda: memoryview(bytes(8)).cast("P"),
    "as 2-D": lambda: memoryview(bytes(8)).cast("B", [2, 4]),
    "0-D": lambda: memoryview(bytes(8)).cast("q", []),
    "strided": lambda: memoryview(array.array("h", [1, -2, 3, -4]))[::2],
    "reversed": lambda: memoryview(array.array("d", [1.0, math.inf]))[::-1],
    "non-native format": lambda: memoryview(np.array([1, 2], ">i4")),
    "float16": lambda: memoryview(np.array([1, 2], np.float16)),
}


@pytest.mark.parametrize("reader", READERS)
@pytest.mark.parametrize("make", MEMORYVIEWS)
def test_memoryview_reads_as_item_by_item(make, reader):
    assert_same_as_item_by_item(READERS[reader], MEMORYVIEWS[make]())


class Rising(np.ndarray):
    """An array whose items, read one by one, are not what it holds."""

    def __iter__(self):
        return (int(x) + 10 for x in np.asarray(self))

    def __getitem__(self, i):
        return int(np.asarray(self)[i]) + 10


class Named(Rising):
    pass


Named.__name__ = "numpy.ndarray"  # what an exact array's type is called


class ArraySubclass(array.array):
    def __iter__(self):
        return iter([7] * len(self))


@pytest.mark.parametrize(
    "value, expected",
    [
        (np.arange(3).view(Rising), [10, 11, 12]),
        (np.arange(3).view(Named), [10, 11, 12]),
        (ArraySubclass("q", [1, 2]), [7, 7]),
    ],
    ids=["ndarray subclass", "subclass named like ndarray", "array.array subclass"],
)
def test_subclasses_are_read_item_by_item(value, expected):
    assert vf.Lin(value, []).index_list == expected


# Tables: a two-dimensional array is read as the list of its rows.
TABLE_READERS = {
    "quad_todict names": lambda t: vf.quad_todict(vf.Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]]), t),
    "quad_tocoo names": lambda t: [
        memoryview(a).tolist()
        for a in vfa.quad_tocoo(vf.Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]]), t)
    ],
    "Quad index_list_list": lambda t: vf.Quad([], t, []).index_list_list,
    "times_coef_list_list": lambda t: [double_bits(r) for r in vf.times_coef_list_list(1.0, t)],
}

TABLES = {
    "pairs": lambda: np.array([[0, 0], [0, 1]], np.int64),
    "wider rows": lambda: np.array([[5, 0, 7], [0, 1, 2]], np.uint32),
    "negative": lambda: np.array([[0, 0], [1, -1]], np.int16),
    "fortran order": lambda: np.asfortranarray(np.array([[0, 0], [0, 1]], np.int64)),
    "column slice": lambda: np.array([[0, 9, 0], [0, 9, 1]], np.int64)[:, ::2],
    "no columns": lambda: np.zeros((2, 0), np.int64),
    "no rows": lambda: np.zeros((0, 2), np.int64),
    "floats": lambda: np.array([[0.0, 0.5], [1e39, math.nan]]),
    "big-endian": lambda: np.array([[0, 0], [0, 1]], ">i8"),
    "bool": lambda: np.array([[False, False], [False, True]]),
    "one row": lambda: np.array([0, 1], np.int64),
    "3-D": lambda: np.zeros((2, 1, 2), np.int64),
}


@pytest.mark.parametrize("reader", TABLE_READERS)
@pytest.mark.parametrize("table", TABLES)
def test_two_dimensional_array_reads_as_its_rows(table, reader):
    t = TABLES[table]()
    as_rows = outcome(TABLE_READERS[reader], list(t) if t.ndim else t)
    assert outcome(TABLE_READERS[reader], t) == as_rows
    assert outcome(TABLE_READERS[reader], Items(t)) == as_rows


def test_two_dimensional_names_give_the_export():
    quad = vf.Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]])
    names = np.array([[0, 0], [0, 1]], np.int64)
    assert vf.quad_todict(quad, names) == vf.quad_todict(quad, [[0, 0], [0, 1]])
    assert vf.quad_todict(quad, names) == {((0, 0), (0, 0)): 1.0, ((0, 0), (0, 1)): 2.0,
                                           ((0, 1), (0, 1)): 3.0}


NUMERIC = ["int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64",
           "float32", "float64", "bool"]


@settings(max_examples=200, deadline=None)
@given(
    dtype=st.sampled_from([d for d in NUMERIC if not (d == "bool" and BOOL_IS_INDEX)]),
    raw=st.binary(max_size=64),
    step=st.sampled_from([1, 2, -1, -3]),
)
def test_any_bytes_read_as_item_by_item(dtype, raw, step):
    itemsize = np.dtype(dtype).itemsize
    a = np.frombuffer(raw[: len(raw) // itemsize * itemsize], dtype)[::step]
    for read in READERS.values():
        assert_same_as_item_by_item(read, a)


@pytest.mark.parametrize(
    "read, typecode, data",
    [
        (READERS["Lin index_list"], "B", b"\x01\x02"),  # read in bulk
        (READERS["Lin coef_list"], "b", b"\x01\xff"),
        (READERS["Lin index_list"], "b", b"\x01\xff"),  # negative: fails in bulk
        (READERS["Lin index_list"], "f", bytes(8)),  # floats: read item by item
        (READERS["Lin index_list"], "c", b"ab"),  # a format not read in bulk
    ],
    ids=["bulk", "bulk coefficients", "negative", "floats as indices", "chars"],
)
def test_every_buffer_taken_is_released(read, typecode, data):
    view = memoryview(bytearray(data)).cast(typecode)
    outcome(read, view)
    view.release()  # a BufferError while any export of it is still held
    held = bytearray(data)
    outcome(read, held)
    held.extend(b"\x00")  # likewise
    assert len(held) == len(data) + 1
