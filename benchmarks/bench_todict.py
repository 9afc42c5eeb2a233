"""quad_todict on about 1e6 entries against dimod's to_qubo and against
building the same dict from keys and values prepared in Python.

The form: binary indices 0..1999 named (0, b); rows 0..999 each hold their
own diagonal and the columns 1000..1999, rows 1000..1999 only their
diagonal: 1,002,000 entries, the same entries that dimod's to_qubo gives for
a model with these biases. The cyclic collector stays on, as users run.

Run: PYTHONPATH=<build dir> python benchmarks/bench_todict.py
"""

import gc
import random
import sys

from common import median_time
from veltranefunc import Quad, quad_todict

N_ROWS = 1000
N_COLS = 1000


def build_form(rng):
    n = N_ROWS + N_COLS
    rows = list(range(n))
    cols = [[i] + list(range(N_ROWS, n)) for i in range(N_ROWS)]
    cols += [[i] for i in range(N_ROWS, n)]
    coefs = [[rng.choice((0.5, -1.25, 3.0, 0.75)) for _ in row] for row in cols]
    names = [[0, b] for b in range(n)]
    return rows, cols, coefs, names


def main():
    assert gc.isenabled()
    rng = random.Random(1)
    rows, cols, coefs, names = build_form(rng)
    quad = Quad(rows, cols, coefs)
    expected = quad_todict(quad, names)
    n_entries = len(expected)

    lines = [f"quad_todict, {n_entries} entries, gc on, median of 7"]
    ours = median_time(lambda: quad_todict(quad, names))
    lines.append(f"  quad_todict (rows in ascending order):     {ours * 1e3:8.1f} ms")

    # Keys and values prepared in the same shape: dict(zip(...)) is the floor
    # of any export that builds a dict of tuple keys.
    keys = list(expected)
    values = list(expected.values())
    floor = median_time(lambda: dict(zip(keys, values)))
    lines.append(f"  dict(zip(keys, values)), prepared:        {floor * 1e3:8.1f} ms"
                 f"   ratio ours/floor {ours / floor:5.2f}  (target <= 1.5)")
    del keys, values

    # The same entries, rows and columns shuffled: the export has to sort.
    order = list(range(len(rows)))
    rng.shuffle(order)
    shuffled_cols = []
    shuffled_coefs = []
    for i in order:
        pairs = list(zip(cols[i], coefs[i]))
        rng.shuffle(pairs)
        shuffled_cols.append([c for c, _ in pairs])
        shuffled_coefs.append([a for _, a in pairs])
    unsorted = Quad([rows[i] for i in order], shuffled_cols, shuffled_coefs)
    assert quad_todict(unsorted, names) == expected
    ours_unsorted = median_time(lambda: quad_todict(unsorted, names))
    lines.append(f"  quad_todict (rows and columns shuffled):   {ours_unsorted * 1e3:8.1f} ms"
                 f"   ratio to floor {ours_unsorted / floor:5.2f}  (no target)")
    del unsorted

    try:
        import dimod
    except ImportError:
        lines.append("  dimod: not installed, skipped")
    else:
        bqm = dimod.BinaryQuadraticModel.from_qubo(
            {((0, row), (0, col)): float(a)
             for row, row_cols, row_coefs in zip(rows, cols, coefs)
             for col, a in zip(row_cols, row_coefs)})
        qubo, offset = bqm.to_qubo()
        assert offset == 0
        normalise = lambda d: {tuple(sorted(k)): v for k, v in d.items()}  # noqa: E731
        assert normalise(qubo) == normalise(expected), "dimod's QUBO differs"
        del qubo
        theirs = median_time(lambda: bqm.to_qubo())
        lines.append(f"  dimod BinaryQuadraticModel.to_qubo():      {theirs * 1e3:8.1f} ms"
                     f"   ratio ours/dimod {ours / theirs:5.2f}  (target <= 1.0)")
    print("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
