# Types of the native module veltranefunc, which is a single shared library
# and so cannot carry its own stubs (PEP 561 stub-only package).
#
# Variable numbers are read with __index__ and coefficients with __float__
# (ints too); any sequence but str is accepted, and numeric buffers are read
# in bulk. Results are new lists, tuples and dicts of plain ints and floats.

from collections.abc import Sequence
from typing import Any, Protocol, Self, SupportsFloat, SupportsIndex, TypeAlias, final

class _Buffer(Protocol):
    """An object that exports a buffer (numpy arrays, array.array,
    memoryview, bytes): one-dimensional ones of a numeric format are read
    in bulk, two-dimensional numpy arrays as tables of their rows."""

    def __buffer__(self, flags: int, /) -> memoryview: ...

class _NumpyArray(Protocol):
    """numpy arrays, whose stubs declare __buffer__ only from Python 3.12."""

    def __array__(self) -> Any: ...

_BufferLike: TypeAlias = _Buffer | _NumpyArray

_Index: TypeAlias = SupportsIndex
_Coef: TypeAlias = SupportsFloat | SupportsIndex
_IndexList: TypeAlias = Sequence[_Index] | _BufferLike
_CoefList: TypeAlias = Sequence[_Coef] | _BufferLike
_IndexTable: TypeAlias = Sequence[_IndexList] | _BufferLike
_CoefTable: TypeAlias = Sequence[_CoefList] | _BufferLike
_Name: TypeAlias = tuple[int, int]

__all__ = [
    "Lin",
    "Quad",
    "pow_lin_parallel",
    "pow_lin",
    "pow_cond_bin",
    "obj_bin",
    "where_list",
    "prod_lin",
    "times_coef_list",
    "times_lin",
    "times_coef_list_list",
    "times_quad",
    "add_lin",
    "add_quad",
    "quad_todict",
]

@final
class Lin:
    """A sparse linear expression: the sum of coef_list[k] * x[index_list[k]].

    Operations expect index_list strictly ascending and coef_list of the
    same length (in form); the class does not enforce it. Variable numbers
    are unsigned 64-bit integers, coefficients single-precision floats
    (Python floats are rounded on the way in). Not picklable.
    """

    def __new__(cls, index_list: _IndexList, coef_list: _CoefList) -> Self: ...
    @property
    def index_list(self) -> list[int]:
        """The variable numbers, as a new list on every read; assigning converts
        a sequence of integers."""
        ...
    @index_list.setter
    def index_list(self, value: _IndexList, /) -> None: ...
    @property
    def coef_list(self) -> list[float]:
        """The coefficients, beside index_list, as a new list on every read;
        assigning converts a sequence of numbers (rounded to single precision)."""
        ...
    @coef_list.setter
    def coef_list(self, value: _CoefList, /) -> None: ...
    def append(self, index: _Index, a: _Coef) -> None:
        """Add the term a * x[index] at the end: no sorting, no merging."""

@final
class Quad:
    """A sparse quadratic form by rows.

    Row r belongs to variable index_list[r] and pairs it with the variables
    index_list_list[r], with coefficients coef_list_list[r]. Operations
    expect rows strictly ascending and, within each row, columns strictly
    ascending with one coefficient each; the class does not enforce it.
    Not picklable: send its lists or exported arrays instead.
    """

    def __new__(
        cls,
        index_list: _IndexList,
        index_list_list: _IndexTable,
        coef_list_list: _CoefTable,
    ) -> Self: ...
    @property
    def index_list(self) -> list[int]:
        """The row variables, as a new list on every read; assigning converts a
        sequence of integers."""
        ...
    @index_list.setter
    def index_list(self, value: _IndexList, /) -> None: ...
    @property
    def index_list_list(self) -> list[list[int]]:
        """The column variables of each row, as new lists on every read;
        assigning converts a sequence of sequences of integers."""
        ...
    @index_list_list.setter
    def index_list_list(self, value: _IndexTable, /) -> None: ...
    @property
    def coef_list_list(self) -> list[list[float]]:
        """The coefficients of each row, beside index_list_list, as new lists on
        every read; assigning converts a sequence of sequences of numbers
        (rounded to single precision)."""
        ...
    @coef_list_list.setter
    def coef_list_list(self, value: _CoefTable, /) -> None: ...
    def todense(self) -> list[list[float]]:
        """The form as an n-by-n list of lists, n the number of rows, with the
        variable numbers as positions; entries on one cell are added in row
        order. A variable number of n or more raises NativeFailure."""

def pow_lin_parallel(lin: Lin) -> Quad:
    """pow_lin with the rows filled by worker threads; identical bit for bit.

    A coefficient list shorter than the index list raises NativeFailure; a
    worker that cannot start raises NativeFailure("failed to spawn thread").
    """
def pow_lin(lin: Lin) -> Quad:
    """The square lin^2 in the triangular row layout: row i holds the columns
    idx[i], ..., idx[n-1] with a[i]*a[i], then (a[i]+a[i])*a[j].

    Nothing is sorted, merged or dropped. A coefficient list shorter than
    the index list raises NativeFailure; a result too large for memory
    raises MemoryError before anything is allocated.
    """
def pow_cond_bin(lin: Lin, c: _Coef) -> Quad:
    """(lin + c)^2 over binary variables (x*x = x), without the constant c^2.

    The layout of pow_lin, with the diagonal a[i]*(a[i] + (c+c)). Keep c^2
    (times the penalty's weight) as the model's offset. Errors as pow_lin's.
    """
def obj_bin(
    quad: Quad,
    lin: Lin,
    index_binindptr: _IndexList,
    variable_A: _CoefTable,
    variable_range: _CoefTable,
) -> Quad:
    """An objective quad + lin over integer variables rewritten over their
    binary digits: x_v = variable_range[v][0] + sum_d variable_A[v][d] *
    b[index_binindptr[v] + d], with b*b = b. The constant is dropped
    (veltranefunc_arrays.obj_bin_constant gives it).

    veltranefunc_arrays.layout_bin makes the three tables for integer
    ranges. A variable missing from a table, or short lists, raise
    NativeFailure; a result too large for memory raises MemoryError.
    """
def where_list(index_list: _IndexList, index: _Index) -> tuple[bool, int]:
    """Bisection in an ascending list: (True, a position holding index) or
    (False, where inserting index keeps the list ascending).

    An index below the first element of a list of two or more gives
    (False, 1). An empty list raises NativeFailure.
    """
def prod_lin(lin: Lin, lin_: Lin) -> Quad:
    """The product lin * lin_ in upper-triangular form: the term a[p]*b[q]
    lands on row min(p, q), column max(p, q).

    Built on worker threads; an entry whose two contributions cancel exactly
    is dropped. Short coefficient lists raise NativeFailure; a result too
    large for memory raises MemoryError.
    """
def times_coef_list(a: _Coef, coef_list: _CoefList) -> list[float]:
    """Every coefficient times a, in single precision."""
def times_lin(a: _Coef, lin: Lin) -> Lin:
    """a * lin: every coefficient times a; the index list copied as it stands,
    and nothing removed (scaling by 0.0 keeps every term)."""
def times_coef_list_list(a: _Coef, coef_list_list: _CoefTable) -> list[list[float]]:
    """Every coefficient of every row times a, in single precision."""
def times_quad(a: _Coef, quad: Quad) -> Quad:
    """a * quad: every coefficient times a; rows and columns copied as they
    stand, and nothing removed."""
def add_lin(lin: Lin, lin_: Lin, a: _Coef, a_: _Coef) -> Lin:
    """a*lin + a_*lin_, merged in one forward walk over both index lists.

    A shared index gets f32(c*a) + f32(c_*a_) and leaves the result when
    that sum is exactly zero. Inputs must be in form (not checked); lists
    too short raise NativeFailure. For many operands use
    veltranefunc_arrays.add_lin_list.
    """
def add_quad(quad: Quad, quad_: Quad, a: _Coef, a_: _Coef) -> Quad:
    """a*quad + a_*quad_, row by row: a row held by both is merged as in
    add_lin, a row held by one is carried over scaled; rows are never
    removed.

    Inputs must be in form (not checked); lists too short raise
    NativeFailure. For many operands use veltranefunc_arrays.add_quad_list,
    which gives the same result without copying the sum at every step.
    """
def quad_todict(
    qubo: Quad, binindex_index: _IndexTable
) -> dict[tuple[_Name, _Name], float]:
    """A form over binary indices as a dict {((u, v), (w, z)): coef}, binary
    index b named by the first two numbers of binindex_index[b].

    Keys are distinct and ascending; entries with equal keys are added in
    row order; zeros are kept. An unnamed binary index raises
    NativeFailure. The array exports of veltranefunc_arrays (quad_tovectors,
    quad_tocoo) are many times faster for large forms.
    """
