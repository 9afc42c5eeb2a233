"""The inputs that both exports of a form over binary indices are tested on
(quad_todict's dict and quad_tocoo's arrays): the same entries, the same
failures, the same argument errors."""

from summing import row_major, summed
from veltranefunc import Quad

STR_REFUSAL = "a str cannot be converted into a vector"


def reference(rows, cols, coefs, binindex_index):
    """The entries in row-major order, keyed by their names and summed."""
    name = lambda b: tuple(binindex_index[b][:2])  # noqa: E731
    return summed(((name(r), name(c)), q) for r, c, q in row_major(rows, cols, coefs))



# (rows, cols, coefs, binindex_index, items): a form and its entries in order.
EXPORT_CASES = [
    ([], [], [], [], []),
    (  # the binary expansion of 3x + x^2, x = 1 + b0 + 2 b1
        [0, 1], [[0, 1], [1]], [[6.0, 4.0], [14.0]], [[0, 0], [0, 1]],
        [(((0, 0), (0, 0)), 6.0), (((0, 0), (0, 1)), 4.0), (((0, 1), (0, 1)), 14.0)],
    ),
    (  # two binary indices with one name: their entries are added
        [0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]], [[4, 4], [4, 4]],
        [(((4, 4), (4, 4)), 6.0)],
    ),
    (  # a column repeated within a row
        [0], [[1, 1]], [[1.0, 2.0]], [[0, 0], [0, 1]],
        [(((0, 0), (0, 1)), 3.0)],
    ),
    (  # the square of x0 + x0 + x1 - 1, a repeated variable: 4 x0 x1 - x1
        [0, 0, 1], [[0, 0, 1], [0, 1], [1]], [[-1.0, 2.0, 2.0], [-1.0, 2.0], [-1.0]],
        [[0, 0], [0, 1]],
        [(((0, 0), (0, 0)), 0.0), (((0, 0), (0, 1)), 4.0), (((0, 1), (0, 1)), -1.0)],
    ),
    (  # rows out of order, as add_quad leaves them: sums follow row order
        [1, 0], [[1], [0, 1]], [[1.0], [2.0**-24, 2.0**-24]], [[7, 7], [7, 7]],
        # 1 + 2^-24 rounds back to 1, twice; binary-index order would give 1 + 2^-23
        [(((7, 7), (7, 7)), 1.0)],
    ),
    (  # the same entries in the other row order
        [0, 1], [[0, 1], [1]], [[2.0**-24, 2.0**-24], [1.0]], [[7, 7], [7, 7]],
        [(((7, 7), (7, 7)), 1.0000001192092896)],
    ),
    (  # a lone -0.0 stays; -0.0 and -0.0 give -0.0; -0.0 and 0.0 give 0.0
        [0, 1], [[0, 1, 1], [0, 0]], [[-0.0, -0.0, -0.0], [-0.0, 0.0]],
        [[0, 0], [0, 1]],
        [(((0, 0), (0, 0)), -0.0), (((0, 0), (0, 1)), -0.0), (((0, 1), (0, 0)), 0.0)],
    ),
    (  # a sum that overflows is kept as it comes out
        [0], [[0, 0, 1]], [[3e38, 3e38, -1.0]], [[0, 0], [0, 1]],
        [(((0, 0), (0, 0)), float("inf")), (((0, 0), (0, 1)), -1.0)],
    ),
    (  # the row named (1, 0) comes first but its keys sort last
        [0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]], [[1, 0], [0, 5]],
        [(((0, 5), (0, 5)), 3.0), (((1, 0), (0, 5)), 2.0), (((1, 0), (1, 0)), 1.0)],
    ),
    (  # more names than entries, out of order, a repeat
        [2, 0], [[2, 2], [0]], [[1.0, 2.0], [3.0]], [[0, b] for b in range(10)],
        [(((0, 0), (0, 0)), 3.0), (((0, 2), (0, 2)), 3.0)],
    ),
    (  # columns out of order within rows of one name, spread over two rows
        [0, 3, 1], [[2, 1, 0], [1, 2], [0]], [[1.0, 2.0, 3.0], [4.0, 5.0], [6.0]],
        [[0, 0], [0, 1], [0, 2], [0, 0]],
        [(((0, 0), (0, 0)), 3.0), (((0, 0), (0, 1)), 6.0), (((0, 0), (0, 2)), 6.0),
         (((0, 1), (0, 0)), 6.0)],
    ),
    (  # names compare as unsigned 64-bit numbers
        [0, 1], [[0], [1]], [[1.0], [2.0]], [[2**64 - 1, 0], [0, 2**63]],
        [(((0, 2**63), (0, 2**63)), 2.0), (((2**64 - 1, 0), (2**64 - 1, 0)), 1.0)],
    ),
    ([0], [[0]], [[0.1]], [[3, 4]], [(((3, 4), (3, 4)), 0.10000000149011612)]),
    (  # only the first two numbers name an index
        [0], [[1]], [[1.0]], [[0, 1, 2], [3, 4, 5, 6]],
        [(((0, 1), (3, 4)), 1.0)],
    ),
    (  # zeros are kept; (a, b) and (b, a) are two entries
        [0, 1], [[1], [0]], [[0.0], [-0.0]], [[0, 0], [0, 1]],
        [(((0, 0), (0, 1)), 0.0), (((0, 1), (0, 0)), -0.0)],
    ),
    (  # an empty row is not looked up, so its unknown index does no harm
        [9, 0], [[], [0]], [[], [1.0]], [[0, 0]],
        [(((0, 0), (0, 0)), 1.0)],
    ),
    (  # each row pairs up to its shorter list; surplus rows are not visited
        [0, 1], [[0, 1], [1], [0]], [[1.0], [2.0, 3.0], [4.0]], [[0, 0], [0, 1]],
        [(((0, 0), (0, 0)), 1.0), (((0, 1), (0, 1)), 2.0)],
    ),
]

# The array exports refuse a name of more than two numbers, which the dict
# export reads as its first two: their cases are the others.
ARRAY_EXPORT_CASES = [case for case in EXPORT_CASES
                      if all(isinstance(name, int) or len(name) <= 2 for name in case[3])]

# (qubo, binindex_index, error type, message or None): the argument error
# raised before anything is exported.
ARGUMENT_ERROR_CASES = [
    ([], [], TypeError, "argument 'qubo': 'list' object cannot be converted to 'Quad'"),
    (Quad([], [], []), "ab", TypeError, f"argument 'binindex_index': {STR_REFUSAL}"),
    (Quad([], [], []), [[-1, 0]], OverflowError, None),
    (Quad([], [], []), None, TypeError, None),
]

# (rows, cols, coefs, binindex_index, length, index): a form out of form
# fails with index_error(length, index) in every export.
FORM_FAILURE_CASES = [
    ([0, 1], [[0]], [[1.0], [1.0]], [[0, 0], [0, 1]], 1, 1),  # no column list for row 1
    ([0, 1], [[0], [1]], [[1.0]], [[0, 0], [0, 1]], 1, 1),  # no coefficient list for row 1
]

# (rows, cols, coefs, binindex_index, length, index, message): a binary
# index without a name. The dict export fails with index_error(length,
# index); the array exports raise ValueError(message).
NAME_FAILURE_CASES = [
    ([4], [[0]], [[1.0]], [[0, 0], [0, 1]], 2, 4,  # row index without a name
     "binindex_index has no name for binary index 4: it has 2 entries"),
    ([0], [[0, 3]], [[1.0, 1.0]], [[0, 0], [0, 1]], 2, 3,  # column index without a name
     "binindex_index has no name for binary index 3: it has 2 entries"),
    ([1], [[0]], [[1.0]], [[0, 0], [7]], 1, 1,  # row name of one number
     "binindex_index has no name for binary index 1: binindex_index[1] holds 1 number, not two"),
    ([0], [[1]], [[1.0]], [[0, 0], []], 0, 0,  # column name of no number
     "binindex_index has no name for binary index 1: binindex_index[1] holds 0 numbers, not two"),
    ([0], [[0, 5]], [[1.0]], [[0, 0]], 1, 5,  # an unpaired column is still looked up
     "binindex_index has no name for binary index 5: it has 1 entry"),
    # keys of every row are checked before any coefficient list
    ([0, 1, 2], [[0], [1], [9]], [[1.0]], [[0, 0], [0, 1], [0, 2]], 3, 9,
     "binindex_index has no name for binary index 9: it has 3 entries"),
    # the first failure in row-major order is reported
    ([0, 1], [[0, 7], [8]], [[1.0, 1.0], [1.0]], [[0, 0], [0, 1]], 2, 7,
     "binindex_index has no name for binary index 7: it has 2 entries"),
]

# Every failure of the dict export.
NATIVE_FAILURE_CASES = FORM_FAILURE_CASES + [case[:6] for case in NAME_FAILURE_CASES]


def large_quad(n_rows, n_cols, bad=()):
    """n_rows rows of n_cols ascending columns; `bad` maps a row to the
    column index placed at its end."""
    cols = [list(range(n_cols)) for _ in range(n_rows)]
    for row, col in bad:
        cols[row][-1] = col
    coefs = [[float(j) for j in range(n_cols)] for _ in range(n_rows)]
    return Quad(list(range(n_rows)), cols, coefs)


def random_export_case(rng):
    """A small random form over binary indices with its names: rows in any
    order, repeated and unsorted columns, names repeated or left unused."""
    n = rng.randrange(1, 40)
    names = [[rng.randrange(3), rng.randrange(12)] for _ in range(n)]  # repeats, unused names
    rows = rng.sample(range(n), rng.randrange(1, n + 1))
    cols = [[rng.randrange(n) for _ in range(rng.randrange(0, 12))] for _ in rows]
    coefs = [[rng.choice((-1.5, 0.25, 2.0, 3.0)) for _ in row] for row in cols]
    quad = Quad(rows, cols, coefs)
    return quad, names
