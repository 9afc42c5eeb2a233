"""obj_bin throughput and linearity.

The objective: N integer variables of 7 digits each (binary runs 7v .. 7v+6),
every variable with its diagonal term, a linear term and a row, and 4N cross
terms x_r x_c between distinct random variables, in both triangles. About
N * (28 + 4 * 49) result entries.

Prints result entries per second for N = 1000, and the time for N = 2000
(twice the variables and cross terms) over the time for N = 1000: a one-pass
expansion gives about 2.0; somewhat more once the result (about 2.7 MB of
coefficients and indices at N = 1000) outgrows the caches, and the timing
includes freeing the result.

Run: PYTHONPATH=<build dir> python benchmarks/bench_obj_bin.py
"""

import random

from common import median_time
from veltranefunc import Lin, Quad, obj_bin

DIGITS = 7
CROSS_PER_VARIABLE = 4


def objective(n_vars, seed=7):
    rng = random.Random(seed)
    columns = [{r} for r in range(n_vars)]  # every row holds its diagonal
    cross = 0
    while cross < CROSS_PER_VARIABLE * n_vars:
        r, c = rng.randrange(n_vars), rng.randrange(n_vars)
        if c not in columns[r]:
            columns[r].add(c)
            cross += 1
    cols = [sorted(row) for row in columns]
    coefs = [[rng.choice((0.5, -1.25, 3.0, 0.75)) for _ in row] for row in cols]
    quad = Quad(list(range(n_vars)), cols, coefs)
    lin = Lin(list(range(n_vars)), [rng.uniform(-2.0, 2.0) for _ in range(n_vars)])
    binindptr = [DIGITS * v for v in range(n_vars)]
    weights = [[float(1 << d) for d in range(DIGITS)] for _ in range(n_vars)]
    offsets = [[float(rng.randrange(-5, 5))] for _ in range(n_vars)]
    return quad, lin, binindptr, weights, offsets


def main():
    times = {}
    for n_vars in (1000, 2000):
        args = objective(n_vars)
        result = obj_bin(*args)
        entries = sum(len(row) for row in result.index_list_list)
        times[n_vars] = median_time(lambda: obj_bin(*args), repeat=9)
        print(f"N = {n_vars:5d}: {entries:8d} entries in {times[n_vars] * 1e3:7.2f} ms, "
              f"{entries / times[n_vars] / 1e6:6.1f} M entries/s")
    print(f"time(2N) / time(N) = {times[2000] / times[1000]:.2f}  (linear: about 2.0)")


if __name__ == "__main__":
    main()
