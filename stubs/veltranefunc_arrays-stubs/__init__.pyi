# Types of the native module veltranefunc_arrays (PEP 561 stub-only package,
# as for veltranefunc).

from collections.abc import Hashable, Iterable, Iterator, Mapping, Sequence
from os import PathLike
from types import GenericAlias
from typing import IO, Any, ClassVar, SupportsFloat, SupportsIndex, TypeAlias, TypeVar, final, overload

import numpy as np
from numpy.typing import NDArray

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
    "quad_energies",
    "rows_values",
    "Matrix",
    "Model",
    "Decoded",
]

@final
class Array(Sequence[_T_co]):
    """A read-only one-dimensional array of native numbers, made by quad_tocoo,
    quad_tovectors and expand_bin.

    memoryview(a) and numpy.asarray(a) read it in place, without a copy. It
    is a sequence too: len(a), a[i] (negative i counts from the end; slices
    raise TypeError), iteration, `in`, count and index give its items as
    Python ints or floats. repr(a) shows its format and length, as in
    Array('I', 3). The class cannot be called.
    """
    def __len__(self) -> int: ...
    # Items by position only: a slice raises TypeError.
    def __getitem__(self, index: SupportsIndex, /) -> _T_co: ...  # type: ignore[override]
    def __iter__(self) -> Iterator[_T_co]: ...
    def count(self, value: object, /) -> int:
        """How many items equal value."""
    def index(self, value: object, start: SupportsIndex = 0, stop: SupportsIndex = ..., /) -> int:
        """The first position of value; ValueError when there is none."""
    # At run time from 3.12 on (PEP 688); declared for 3.11 too, so that
    # memoryview() and numpy.asarray() accept an Array there as well.
    def __buffer__(self, flags: int, /) -> memoryview: ...
    def __class_getitem__(cls, item: Any, /) -> GenericAlias: ...

@overload
def quad_tocoo(
    qubo: Quad, binindex_index: _PlainNames
) -> tuple[Array[int], Array[int], Array[int], Array[float]]:
    """The entries of a form over binary indices as coordinate arrays.

    binindex_index names binary index b: by one integer, binindex_index[b], in a
    one-dimensional sequence or array (plain names), or by a pair of integers,
    row b of a table of pairs. Returns (variables, rows, cols, coefs): variables
    are the distinct names that the entries use, ascending (a uint64 Array for
    plain names, a list of tuples for pairs), and entry k is
    (variables[rows[k]], variables[cols[k]]) with coefficient coefs[k]. rows and
    cols are uint32 and coefs float32 Arrays, which numpy.asarray and memoryview
    read in place. Entries with equal names are added in row order; zeros are
    kept.

    Raises ValueError for a names table too short for the form or of the wrong
    shape, naming the first binary index without a name or the first name of
    more than two numbers, and for a form missing a row list, naming qubo; and
    MemoryError, before any memory is taken, for a result that cannot fit.
    """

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
    """A read-only two-dimensional array of doubles in C order, made by
    decode_bin: one row per sample, one column per variable.

    memoryview(m) and numpy.asarray(m) read it in place, without a copy;
    memoryview(m).tolist() gives its rows as lists. m.shape is (rows,
    columns) and len(m) the number of rows. The class cannot be called.
    """
    @property
    def shape(self) -> tuple[int, int]:
        """(rows, columns) of the matrix."""
        ...
    def __len__(self) -> int: ...
    def __buffer__(self, flags: int, /) -> memoryview: ...

@overload
def quad_tovectors(
    qubo: Quad, binindex_index: _PlainNames
) -> tuple[Array[int], Array[float], Array[int], Array[int], Array[float]]:
    """A form over binary indices as the vectors of a binary quadratic model.

    binindex_index names binary index b: by one integer, binindex_index[b], in a
    one-dimensional sequence or array (plain names), or by a pair of integers,
    row b of a table of pairs. Returns (variables, linear, rows, cols, coefs):
    variables as quad_tocoo gives them, linear[i] (float32) the diagonal entry
    of variables[i] (0.0 when it has none), and rows, cols, coefs the
    off-diagonal entries as quad_tocoo gives them. dimod takes them in one call
    (to_bqm makes that call):

        dimod.BinaryQuadraticModel.from_numpy_vectors(
            linear, (rows, cols, coefs), offset, dimod.BINARY,
            variable_order=variables)

    Entries with equal names are added in row order. A binary index with no
    entry is not among the variables.

    Raises ValueError for a names table too short for the form or of the wrong
    shape, naming the first binary index without a name or the first name of
    more than two numbers, and for a form missing a row list, naming qubo; and
    MemoryError, before any memory is taken, for a result that cannot fit.
    """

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
def quad_fromcoo(rows: _IndexList, cols: _IndexList, coefs: _CoefList) -> Quad:
    """A Quad in form from the entries (rows[k], cols[k], coefs[k]), in any order.

    Rows come out strictly ascending and columns strictly ascending within a
    row; the entries of one (row, column) pair are added in list order, and zeros
    are kept. An entry stays on its own side of the diagonal: (1, 0) and (0, 1)
    are different entries.

    Raises ValueError when the three lists differ in length, OverflowError for a
    negative index, and MemoryError for a result that cannot fit.
    """
def layout_bin(
    lower_list: Sequence[SupportsIndex | SupportsFloat],
    upper_list: Sequence[SupportsIndex | SupportsFloat],
) -> tuple[list[int], list[list[float]], list[list[float]]]:
    """The tables obj_bin takes, for integer variables x_v in [lower_v, upper_v].

    Returns (index_binindptr, variable_A, variable_range). With m = upper - lower,
    variable v gets m.bit_length() binary digits of weights 1, 2, 4, ... and a
    last weight that makes the largest digit sum exactly m, so lower + (digit
    sum) takes every integer of the range and nothing else. Binary indices are
    consecutive from 0 in variable order.

    Raises ValueError, naming the variable, for bounds that are not integers,
    lower > upper, bounds beyond 2**62 or not exact in single precision, or a
    last weight that single precision cannot hold; and for lists of different
    lengths.
    """
def obj_bin_constant(
    quad: Quad, lin: Lin, variable_range: _CoefTable
) -> float:
    """The constant that obj_bin(quad, lin, ...) drops: the objective with every
    binary digit 0, sum q*R_r*R_c over the entries of quad plus sum L*R_v over
    lin, where R_v = variable_range[v][0].

    The result is the double nearest the exact value, in any order of terms. A
    sample's energy plus this constant is the objective's value.

    Raises NativeFailure, as obj_bin does, for a variable without an offset or
    for coefficient lists shorter than their index lists.
    """
def decode_bin(
    samples: _BufferLike,
    labels: _Labels,
    binindex_index: _NameTable,
    index_binindptr: _IndexList,
    variable_A: _CoefTable,
    variable_range: _CoefTable,
) -> Matrix:
    """The integers of every sample: x_v = R_v + sum_d a_{v,d} * b[p_v + d].

    samples is a two-dimensional buffer of 0/1 integers or bools, one row per
    sample (dimod's sampleset.record.sample); labels names its columns
    (sampleset.variables) with the names of binindex_index: plain integers, or
    pairs (as tuples, or a two-dimensional integer array); the last three are
    obj_bin's tables, which layout_bin makes. Returns a read-only Matrix of
    doubles, one row per sample and one column per variable, which
    numpy.asarray reads in place. A binary digit whose name is not among the
    labels reads as 0: a sampler leaves out variables that have no term.

    Raises ValueError for a label that names no binary index, a repeated label,
    a value other than 0 or 1, samples that are not a two-dimensional buffer of
    integers, a column count other than the labels', or a names table too short;
    NativeFailure for layout tables that are too short.
    """
def add_lin_list(lin_list: Sequence[Lin], a_list: _CoefList) -> Lin:
    """The weighted sum of many Lin: lin_list[k] times a_list[k], summed over k, in
    one merge.

    Bit for bit the left fold acc = add_lin(acc, lin_list[k], 1.0, a_list[k])
    from an empty Lin: a term is f32(c*a), the terms on one index are added in
    operand order, and an index whose sum is exactly zero leaves the result.

    Raises ValueError naming the first operand that is out of form (indices not
    strictly ascending, lists of different lengths) or when lin_list and a_list
    differ in length, and MemoryError for a result that cannot fit.
    """
def add_quad_list(quad_list: Sequence[Quad], a_list: _CoefList) -> Quad:
    """The weighted sum of many Quad: quad_list[k] times a_list[k], summed over k,
    in one merge whose cost grows with the entries read.

    Bit for bit the left fold acc = add_quad(acc, quad_list[k], 1.0, a_list[k])
    from an empty form, without copying the sum at every step: a term is
    f32(c*a), the terms on one entry are added in operand order, an entry whose
    sum is exactly zero leaves the result, and rows are never removed.

    Raises ValueError naming the first operand that is out of form, with its row
    and position, or when quad_list and a_list differ in length, and MemoryError
    for a result that cannot fit.
    """
def penalty_eq(
    indptr: _IndexList,
    indices: _IndexList,
    coefs: _CoefList,
    rhs: _CoefList,
    weights: _CoefList,
) -> tuple[Quad, float]:
    """The penalty sum_i w_i (sum_j a_ij x_j - b_i)^2 of equality rows over
    binary variables (x*x = x), and its constant.

    The rows are compressed sparse rows, as scipy.sparse.csr_array holds them:
    row i holds indices[indptr[i]:indptr[i+1]], strictly ascending, with coefs
    at the same positions; b_i = rhs[i] and w_i = weights[i]. Returns (form,
    constant): the form equals add_quad_list([pow_cond_bin(Lin(row_i), -b_i),
    ...], weights) bit for bit, and constant is sum_i w_i b_i^2, the double
    nearest the exact value. Keep the constant as the model's offset.

    Raises ValueError for rows out of form (naming the row and position), for
    arrays of different lengths, and for an indptr that does not ascend or does
    not end at len(indices); MemoryError for a result that cannot fit.
    """

def penalty_ineq(
    indptr: _IndexList,
    indices: _IndexList,
    coefs: Sequence[SupportsIndex | SupportsFloat] | _BufferLike,
    lower: Sequence[SupportsIndex | SupportsFloat] | _BufferLike,
    upper: Sequence[SupportsIndex | SupportsFloat] | _BufferLike,
    weights: _CoefList,
    slack_start: SupportsIndex,
) -> tuple[Quad, float, tuple[list[int], list[list[float]], list[list[float]]]]:
    """The penalty of lower_i <= sum_j a_ij x_j <= upper_i over binary variables,
    with a slack variable per row that has room.

    Rows as penalty_eq's; a bound of -inf or inf means none. With least and
    greatest the sums of the row's negative and of its positive coefficients:
    a row that every assignment meets adds nothing; a row whose clipped bounds
    meet is an equality; otherwise a slack s in [0, min(upper, greatest) -
    max(lower, least)] is added, with row + s = upper when upper < greatest,
    else row - s = lower, and the row is penalised as an equality. The slack's
    digits are laid out as layout_bin lays out [0, range], numbered from
    slack_start in row order. Returns (form, constant, slack_layout), where
    slack_layout = (index_binindptr, variable_A, variable_range) has one
    variable per row (no digits for a row without a slack), as decode_bin reads
    them.

    Raises ValueError, naming the row, for a row that no assignment can meet
    and for coefficients or finite bounds that are not integers exact in single
    precision; otherwise as penalty_eq.
    """

def expand_bin(
    indptr: _IndexList,
    indices: _IndexList,
    coefs: _CoefList,
    index_binindptr: _IndexList,
    variable_A: _CoefTable,
    variable_range: _CoefTable,
) -> tuple[Array[int], Array[int], Array[float], Array[float]]:
    """Rows over integer variables rewritten over their binary digits, with each
    row's constant.

    Rows as penalty_eq's, over integer variables laid out as obj_bin reads them
    (layout_bin makes the tables). Returns (indptr, indices, coefs, offsets) as
    Arrays: a variable v with coefficient a becomes the digits
    index_binindptr[v] + d with coefficients a * variable_A[v][d] (as obj_bin's
    linear part forms them), digits ascending within a row, and offsets[i] =
    sum_v a * variable_range[v][0], exact. An integer row lower <= row <= upper
    is then penalty_ineq over these rows with the bounds less offsets (and an
    equality penalty_eq with rhs less offsets).

    Raises ValueError for rows out of form and for a variable beyond the
    layout's tables, naming the row and position.
    """

def to_bqm(qubo: Quad, names: _NameTable, offset: SupportsFloat | SupportsIndex = 0.0) -> Any:
    """The form and its constant as one dimod.BinaryQuadraticModel (BINARY).

    Built from quad_tovectors(qubo, names) by from_numpy_vectors, with offset as
    the model's offset, so a sample's energy is the form's value plus offset:
    pass the constants that penalty_eq, penalty_ineq, pow_cond_bin and obj_bin
    leave out. The variables are labelled by their names: ints for plain names,
    tuples for pairs.

    Raises ImportError without dimod (the extra veltranefunc[dimod]), which is
    imported only when the function is called; ValueError naming the first
    plain name past 2**63 - 1 that an entry uses (dimod cannot label by it);
    otherwise raises as quad_tovectors.
    """

def quad_energies(
    qubo: Quad, samples: _BufferLike, offset: SupportsFloat | SupportsIndex = 0.0
) -> Array[float]:
    """The energy of a form over binary indices at every sample, plus offset.

    samples is a two-dimensional buffer of 0/1 integers or bools, one row per
    sample, whose column b holds binary index b (it may have more columns than
    the form uses). Returns an Array of doubles (format "d"), one per sample:
    the entries' products (coef where both variables are 1, else 0.0) added to
    0.0 row by row and entry by entry, then offset added. The order is fixed,
    so the result is the same bit for bit whatever the number of threads.

    Raises ValueError for a form out of form, samples that are not a
    two-dimensional buffer of integers or bools, samples with too few columns
    (naming the first binary index without one), and a value other than 0 or
    1 (naming the sample and the column); MemoryError, before any memory is
    taken, for a result that cannot fit.
    """

def rows_values(
    indptr: _IndexList, indices: _IndexList, coefs: _CoefList, values: _BufferLike
) -> Matrix:
    """The values of sparse rows at every row of a matrix of doubles.

    indptr, indices and coefs are rows in compressed sparse rows, as
    penalty_eq reads them; values is a two-dimensional C-contiguous float64
    buffer, one row per sample. Returns a read-only Matrix of doubles, one row
    per sample and one column per row: entry (s, r) is the sum over row r's
    entries k of coefs[k] * values[s, indices[k]], added to 0.0 in entry
    order (the coefficients are float32, as everywhere in this module).

    Raises ValueError for rows out of form (as penalty_eq), an index past the
    columns of values, and values that are not a two-dimensional C-contiguous
    float64 buffer; MemoryError, before any memory is taken, for a result that
    cannot fit.
    """

# Arrays and sequences the model layer reads with numpy.
_Ids: TypeAlias = Sequence[SupportsIndex] | NDArray[np.integer[Any]] | range
_Numbers: TypeAlias = Sequence[SupportsFloat | SupportsIndex] | NDArray[Any]
_PerItem: TypeAlias = SupportsFloat | SupportsIndex | _Numbers
_Weights: TypeAlias = Mapping[str, _PerItem] | None
_Samples: TypeAlias = Any  # a dimod.SampleSet, or a two-dimensional 0/1 array

class Decoded:
    """Answers read back by Model.decode, one row per sample.

    values: the variables (samples x variables, in id order; int8 when the
    model has only binaries, else int64); objective and penalty: one double
    per sample (their sum is the sample's energy); feasible: one bool per
    sample, True when it breaks no row; violations: block name -> samples x
    rows, how far each row's value lies outside its bounds (0 where it holds;
    slacks are left out).
    """
    values: NDArray[np.integer[Any]]
    objective: NDArray[np.float64]
    penalty: NDArray[np.float64]
    feasible: NDArray[np.bool_]
    violations: dict[str, NDArray[np.float64]]
    def __init__(
        self,
        values: NDArray[np.integer[Any]],
        objective: NDArray[np.float64],
        penalty: NDArray[np.float64],
        violations: dict[str, NDArray[np.float64]],
        feasible: NDArray[np.bool_],
    ) -> None: ...
    def broken(self, sample: int) -> dict[str, NDArray[np.intp]]:
        """The rows that sample number `sample` breaks, by block."""
    def __len__(self) -> int: ...

class Model:
    """A QUBO model that keeps its own books: variables with labels of any
    hashable type (binaries and integers), an objective, and named blocks of
    constraint rows that become penalties, with every constant carried.

    Build it with add_binaries, add_integers, add_objective, add_constraints
    and add_one_hot; hand it to a sampler with to_bqm (or to_quad,
    to_vectors); read the answers with decode and energies; keep it with
    save and Model.load, or pickle it. Needs numpy.
    """
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __init__(self) -> None: ...
    def add_binaries(self, labels: Iterable[Hashable] | SupportsIndex) -> NDArray[np.int64]:
        """Adds binary variables and returns their ids (consecutive).

        labels is an iterable of hashable labels, or an int n for n variables
        labelled by their ids. Raises ValueError for a repeated label or one
        that is already a variable's, TypeError for an unhashable one.
        """
    def add_integers(
        self, labels: Iterable[Hashable] | SupportsIndex, lower: _PerItem, upper: _PerItem
    ) -> NDArray[np.int64]:
        """Adds integer variables in [lower, upper] (a number, or one per
        variable) and returns their ids. Each takes layout_bin's digits;
        bounds are refused as layout_bin refuses them, naming the variable.
        """
    def ids(self, labels: Iterable[Hashable]) -> NDArray[np.int64]:
        """The ids of labels, in their order; KeyError names an unknown one."""
    @property
    def labels(self) -> list[Hashable]:
        """Every variable's label, in id order."""
    @property
    def num_variables(self) -> int:
        """The variables, binary and integer."""
    @property
    def num_digits(self) -> int:
        """The binary variables a sampler sees: every variable's digits, then
        the blocks' slack digits."""
    @property
    def blocks(self) -> dict[str, tuple[int, int]]:
        """Each block's rows: (equalities, inequalities)."""
    def digit_names(self) -> list[Hashable]:
        """The names to_bqm(labels=True) gives the binary variables, in order."""
    def add_objective(
        self,
        linear: tuple[_Ids, _Numbers] | None = None,
        quadratic: tuple[_Ids, _Ids, _Numbers] | None = None,
        constant: SupportsFloat | SupportsIndex = 0.0,
    ) -> None:
        """Adds terms over variable ids to the objective: linear = (ids,
        coefs), quadratic = (rows, cols, coefs) in any order (repeats summed,
        either triangle) and a constant. Calls accumulate; coefficients are
        kept in single precision and products of integers expanded as obj_bin
        expands them.
        """
    def add_constraints(
        self,
        name: str,
        indptr: _Ids,
        indices: _Ids,
        coefs: _Numbers,
        lower: _PerItem,
        upper: _PerItem,
        weight: _PerItem = 1.0,
    ) -> None:
        """Adds the block `name` of rows lower <= a.x <= upper, as compressed
        sparse rows over variable ids (binaries and integers mixed).

        A row whose bounds meet is penalised as penalty_eq does, the others
        as penalty_ineq does, with slack digits the model owns; a bound of
        -inf or inf means none. weight is a number or one per row. Raises
        ValueError naming the block and row for a row no assignment meets.
        """
    def add_one_hot(self, name: str, groups: _Ids | Sequence[_Ids], weight: _PerItem = 1.0) -> None:
        """Adds the block `name` of rows "exactly one of the group is 1", one
        group of ids a row of the two-dimensional `groups`."""
    def to_quad(self, weights: _Weights = None) -> tuple[Quad, float]:
        """The penalised model over binary digits, and its offset."""
    def to_vectors(
        self, weights: _Weights = None
    ) -> tuple[NDArray[np.float32], NDArray[np.integer[Any]], NDArray[np.integer[Any]], NDArray[np.float32], float]:
        """(linear, rows, cols, coefs, offset): one linear bias per binary digit
        0 ... num_digits-1 and the products between digits."""
    def to_bqm(self, weights: _Weights = None, labels: bool = False) -> Any:
        """A dimod.BinaryQuadraticModel whose offset holds every constant.

        Its variables are the digits 0 ... num_digits-1, in the order the
        variables were added, the slack digits last; with labels=True a
        binary is named by its label, an integer's digit d by (label, d) and a
        slack digit by (block, row, d). weights={"name": w} replaces a
        block's weight for this call.
        """
    def energies(
        self, samples: _Samples, weights: _Weights = None, labels: bool | None = None
    ) -> NDArray[np.float64]:
        """Each sample's energy in the penalised model, offset included."""
    def decode(self, samples: _Samples, labels: bool | None = None) -> Decoded:
        """Every sample's variables, objective, penalty, feasibility and
        violations. samples is a SampleSet of a model from to_bqm (either
        labelling) or a two-dimensional 0/1 array over the binary digits.
        """
    def save(self, path: str | PathLike[str] | IO[bytes]) -> None:
        """Writes the model to one file (a numpy .npz archive)."""
    @classmethod
    def load(cls, path: str | PathLike[str] | IO[bytes]) -> Model:
        """The model that save wrote."""
    def __eq__(self, other: object) -> bool: ...
