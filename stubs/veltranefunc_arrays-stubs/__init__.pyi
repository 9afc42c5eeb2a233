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
    "penalty_eq",
    "penalty_ineq",
    "expand_bin",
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
def penalty_eq(
    indptr: _IndexList,
    indices: _IndexList,
    coefs: _CoefList,
    rhs: _CoefList,
    weights: _CoefList,
) -> tuple[Quad, float]:
    """The penalty sum_i w_i (sum_j a_ij x_j - b_i)^2 of equality rows over
    binary variables (x*x = x), rows in compressed sparse rows (row i holds
    indices[indptr[i]:indptr[i+1]] with coefs at the same positions, indices
    strictly ascending). Returns (form, constant): the form equals
    add_quad_list([pow_cond_bin(Lin(row_i), -b_i), ...], weights) bit for
    bit, and constant is sum_i w_i b_i^2, the double nearest the exact
    value. ValueError for rows out of form, naming the array (and the row
    and position) at fault."""

def penalty_ineq(
    indptr: _IndexList,
    indices: _IndexList,
    coefs: Sequence[SupportsIndex | SupportsFloat] | _BufferLike,
    lower: Sequence[SupportsIndex | SupportsFloat] | _BufferLike,
    upper: Sequence[SupportsIndex | SupportsFloat] | _BufferLike,
    weights: _CoefList,
    slack_start: SupportsIndex,
) -> tuple[Quad, float, tuple[list[int], list[list[float]], list[list[float]]]]:
    """The penalty of lower_i <= sum_j a_ij x_j <= upper_i over binary
    variables (rows as penalty_eq's; -inf and inf mean no bound), with a
    slack per row that has room. Coefficients and finite bounds must be
    integers exact in single precision. With least and greatest the sums of
    the row's negative and of its positive coefficients: a row no
    assignment meets raises ValueError; a row every assignment meets adds
    nothing; a row whose clipped bounds meet is an equality; otherwise a
    slack s in [0, min(upper, greatest) - max(lower, least)] is added, with
    row + s = upper when upper < greatest (s is upper - row), else
    row - s = lower (s is row - lower), and the row is penalised as an
    equality. Slack digits are laid out as layout_bin lays out [0, range],
    numbered from slack_start in row order. Returns (form, constant,
    slack_layout), slack_layout = (index_binindptr, variable_A,
    variable_range) with one variable per row (no digits for rows without a
    slack), as decode_bin reads them."""

def expand_bin(
    indptr: _IndexList,
    indices: _IndexList,
    coefs: _CoefList,
    index_binindptr: _IndexList,
    variable_A: _CoefTable,
    variable_range: _CoefTable,
) -> tuple[Array[int], Array[int], Array[float], Array[float]]:
    """Rows over integer variables (as penalty_eq's) rewritten over their
    binary digits in the layout obj_bin reads: returns (indptr, indices,
    coefs, offsets), where a variable v with coefficient a becomes the
    digits index_binindptr[v] + d with coefficients a * variable_A[v][d] (as
    obj_bin's linear part forms them), digits ascending within a row, and
    offsets[i] = sum_v a * variable_range[v][0], exact. An integer row
    lower <= row <= upper is then penalty_ineq over these rows with the
    bounds shifted by -offsets."""

def to_bqm(qubo: Quad, names: _NameTable, offset: SupportsFloat | SupportsIndex = 0.0) -> Any:
    """The form and its constant as a dimod.BinaryQuadraticModel (BINARY),
    built from quad_tovectors' arrays: its energies are the form's values
    plus `offset`. The variables are labelled by their names: ints for plain
    names, tuples for pairs. Needs dimod (the extra veltranefunc[dimod]);
    ImportError without it."""
