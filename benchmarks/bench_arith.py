"""Speed of the coefficient arithmetic against peers measured in the same
run: ratios of medians of repeated timings (time.perf_counter).

Run with the module on the path, e.g.
    PYTHONPATH=build python benchmarks/bench_arith.py
Needs numpy and scipy.
"""

import random
from array import array

import numpy as np
import scipy.sparse as sp

import veltranefunc as vf
from common import median_time, report


def interleaved_lins(n, rng):
    coefs = [rng.uniform(-1, 1) for _ in range(2 * n)]
    lin = vf.Lin(list(range(0, 2 * n, 2)), coefs[:n])
    lin_ = vf.Lin(list(range(1, 2 * n, 2)), coefs[n:])
    return lin, lin_


def csr_row(lin, width):
    idx = np.asarray(lin.index_list, dtype=np.int64)
    data = np.asarray(lin.coef_list, dtype=np.float32)
    return sp.csr_array((data, idx, np.array([0, len(idx)])), shape=(1, width))


def bench_add_lin(rng):
    print("add_lin, two Lin of n terms with interleaved indices")
    timings = {}
    for n in (100_000, 200_000, 400_000):
        lin, lin_ = interleaved_lins(n, rng)
        A, B = csr_row(lin, 2 * n), csr_row(lin_, 2 * n)
        ours = median_time(lambda: vf.add_lin(lin, lin_, 1.0, 1.0), repeat=15)
        peer = median_time(lambda: A + B, repeat=15)
        timings[n] = ours
        print(f"  n={n:7d}: add_lin {ours * 1e3:7.3f} ms, scipy csr A + B {peer * 1e3:7.3f} ms")
        report(f"add_lin / scipy csr A + B, n={n}", ours / peer, 1.0)
    report("add_lin time(2n)/time(n), n=1e5", timings[200_000] / timings[100_000], 2.3)
    report("add_lin time(2n)/time(n), n=2e5", timings[400_000] / timings[200_000], 2.3)


def random_quad(rows, rng, width, cols_per_row):
    cols = [sorted(rng.sample(range(width), cols_per_row)) for _ in rows]
    coefs = [[rng.uniform(-1, 1) for _ in range(cols_per_row)] for _ in rows]
    return vf.Quad(list(rows), cols, coefs)


def csr_quad(quad, height, width):
    indptr = np.zeros(height + 1, dtype=np.int64)
    for r, cols in zip(quad.index_list, quad.index_list_list):
        indptr[r + 1] = len(cols)
    indptr = np.cumsum(indptr)
    idx = np.concatenate([np.asarray(c, dtype=np.int64) for c in quad.index_list_list])
    data = np.concatenate([np.asarray(c, dtype=np.float32) for c in quad.coef_list_list])
    return sp.csr_array((data, idx, indptr), shape=(height, width))


def bench_add_quad(rng):
    print("add_quad, two forms of 2000 rows x 200 sorted columns, half of the rows shared")
    width = 3000
    quad = random_quad(range(0, 2000), rng, width, 200)
    quad_ = random_quad(range(1000, 3000), rng, width, 200)
    A, B = csr_quad(quad, 3000, width), csr_quad(quad_, 3000, width)
    ours = median_time(lambda: vf.add_quad(quad, quad_, 1.0, 1.0), repeat=15)
    peer = median_time(lambda: A + B, repeat=15)
    print(f"  add_quad {ours * 1e3:7.3f} ms, scipy csr A + B {peer * 1e3:7.3f} ms")
    report("add_quad / scipy csr A + B", ours / peer, 1.0)


def bench_times_coef_list(rng):
    print("times_coef_list, 1e6 floats, Python list in and out")
    xs = [rng.uniform(-1, 1) for _ in range(1_000_000)]
    a = 0.7
    ours = median_time(lambda: vf.times_coef_list(a, xs), repeat=9)
    by_array = median_time(lambda: array("f", xs).tolist(), repeat=9)
    by_numpy = median_time(
        lambda: (np.asarray(xs, np.float32) * np.float32(a)).tolist(), repeat=9
    )
    print(f"  times_coef_list {ours * 1e3:7.2f} ms, array {by_array * 1e3:7.2f} ms, "
          f"numpy {by_numpy * 1e3:7.2f} ms")
    report("times_coef_list / array('f', xs).tolist()", ours / by_array, 1.3)
    report("times_coef_list / numpy float32 multiply + tolist()", ours / by_numpy, 1.0)


def main():
    rng = random.Random(1)
    bench_add_lin(rng)
    bench_add_quad(rng)
    bench_times_coef_list(rng)


if __name__ == "__main__":
    main()
