# Types of the native module veltranefunc_arrays (PEP 561 stub-only package,
# as for veltranefunc).

from collections.abc import Iterable, Iterator, Sequence
from types import GenericAlias
from typing import Any, SupportsFloat, SupportsIndex, TypeAlias, TypeVar, final, overload

# The argument kinds are veltranefunc's: lists, or numeric buffers read in
# bulk.
from veltranefunc import Lin, Quad, _BufferLike, _CoefList, _CoefTable, _IndexList, _IndexTable

_Name: TypeAlias = tuple[int, int]
# A names table: one integer per binary index (plain names) or one pair of
# integers per binary index (pairs), as sequences or numpy arrays.
_PlainNames: TypeAlias = Sequence[SupportsIndex]
_PairNames: TypeAlias = Sequence[_IndexList]
_NameTable: TypeAlias = _PlainNames | _PairNames | _BufferLike
# Sample columns' labels: plain integers or pairs, as iterables or numpy
# arrays (two-dimensional for pairs).
_Labels: TypeAlias = (
    Iterable[SupportsIndex]
    | Iterable[tuple[SupportsIndex, SupportsIndex] | Sequence[SupportsIndex]]
    | _BufferLike
)
# The variables of an export: plain names as an array of uint64, pairs as a
# list of tuples.
_Variables: TypeAlias = Array[int] | list[_Name]

_T_co = TypeVar("_T_co", int, float, covariant=True)

__all__ = [
    "Array",
    "quad_tocoo",
    "quad_tovectors",
    "quad_fromcoo",
    "layout_bin",
    "obj_bin_constant",
    "decode_bin",
    "add_lin_list",
    "add_quad_list",
    "to_bqm",
    "Matrix",
]

@final
class Array(Sequence[_T_co]):
    """A read-only one-dimensional array with the buffer protocol; a
    sequence of ints (formats "I", ...) or floats ("f", ...)."""
    def __len__(self) -> int: ...
    # Items by position only: a slice raises TypeError.
    def __getitem__(self, index: SupportsIndex, /) -> _T_co: ...  # type: ignore[override]
    def __iter__(self) -> Iterator[_T_co]: ...
    def count(self, value: object, /) -> int: ...
    def index(self, value: object, start: SupportsIndex = 0, stop: SupportsIndex = ..., /) -> int: ...
    # At run time from 3.12 on (PEP 688); declared for 3.11 too, so that
    # memoryview() and numpy.asarray() accept an Array there as well.
    def __buffer__(self, flags: int, /) -> memoryview: ...
    def __class_getitem__(cls, item: Any, /) -> GenericAlias: ...

@overload
def quad_tocoo(
    qubo: Quad, binindex_index: _PlainNames
) -> tuple[Array[int], Array[int], Array[int], Array[float]]:
    """The entries of the form as coordinate arrays: (variables, rows,
    cols, coefs). With plain names the variables are an array of the
    names (uint64)."""

@overload
def quad_tocoo(
    qubo: Quad, binindex_index: _PairNames
) -> tuple[list[_Name], Array[int], Array[int], Array[float]]:
    """With pairs the variables are a list of name tuples."""

@overload
def quad_tocoo(
    qubo: Quad, binindex_index: _NameTable
) -> tuple[_Variables, Array[int], Array[int], Array[float]]:
    """A numpy array: one-dimensional for plain names, two-dimensional for
    pairs."""

@final
class Matrix:
    """A read-only two-dimensional array of doubles (C order) with the
    buffer protocol."""
    @property
    def shape(self) -> tuple[int, int]: ...
    def __len__(self) -> int: ...
    def __buffer__(self, flags: int, /) -> memoryview: ...

@overload
def quad_tovectors(
    qubo: Quad, binindex_index: _PlainNames
) -> tuple[Array[int], Array[float], Array[int], Array[int], Array[float]]:
    """The form as a binary quadratic model's vectors: (variables, linear,
    rows, cols, coefs). With plain names the variables are an array of the
    names (uint64)."""

@overload
def quad_tovectors(
    qubo: Quad, binindex_index: _PairNames
) -> tuple[list[_Name], Array[float], Array[int], Array[int], Array[float]]:
    """With pairs the variables are a list of name tuples."""

@overload
def quad_tovectors(
    qubo: Quad, binindex_index: _NameTable
) -> tuple[_Variables, Array[float], Array[int], Array[int], Array[float]]:
    """A numpy array: one-dimensional for plain names, two-dimensional for
    pairs."""
def quad_fromcoo(rows: _IndexList, cols: _IndexList, coefs: _CoefList) -> Quad: ...
def layout_bin(
    lower_list: Sequence[SupportsIndex | SupportsFloat],
    upper_list: Sequence[SupportsIndex | SupportsFloat],
) -> tuple[list[int], list[list[float]], list[list[float]]]: ...
def obj_bin_constant(
    quad: Quad, lin: Lin, variable_range: _CoefTable
) -> float: ...
def decode_bin(
    samples: _BufferLike,
    labels: _Labels,
    binindex_index: _NameTable,
    index_binindptr: _IndexList,
    variable_A: _CoefTable,
    variable_range: _CoefTable,
) -> Matrix: ...
def add_lin_list(lin_list: Sequence[Lin], a_list: _CoefList) -> Lin: ...
def add_quad_list(quad_list: Sequence[Quad], a_list: _CoefList) -> Quad: ...
def to_bqm(qubo: Quad, names: _NameTable, offset: SupportsFloat | SupportsIndex = 0.0) -> Any:
    """The form and its constant as a dimod.BinaryQuadraticModel (BINARY),
    built from quad_tovectors' arrays: its energies are the form's values
    plus `offset`. The variables are labelled by their names: ints for plain
    names, tuples for pairs. Needs dimod (the extra veltranefunc[dimod]);
    ImportError without it."""
