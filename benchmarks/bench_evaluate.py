"""Evaluations on many samples: quad_energies against dimod, rows_values
against scipy.

(a) The energies of 1000 random 0/1 samples (int8, as dimod's
    sampleset.record.sample holds them), by quad_energies and by dimod's
    BinaryQuadraticModel.energies on the same model handed over by to_bqm:
    - a TSP of 40 cities (1600 binaries): the permutation's one-hot rows
      made a penalty by penalty_eq, plus the tour's length as a distance
      objective;
    - a graph colouring of 16 000 nodes in 4 colours (64 000 binaries): the
      nodes' one-hot rows by penalty_eq, plus one term per colour of each
      edge of a random graph of about 3 edges per node.
    Target: ratio ours / dimod below 1.
(b) The values of the colouring's 16 000 one-hot rows at the same 1000
    samples as float64 rows, by rows_values and by scipy's A @ X.T (an
    S x V matrix X, as a model evaluates them). Target: close to scipy
    (ratio ours / scipy at most 1.5).

The two sides of each ratio take turns in every round; medians are
reported. Results are checked equal (to rounding) before timing.

Run: PYTHONPATH=<build dir> python benchmarks/bench_evaluate.py [rounds]
"""

import sys

import numpy as np

from common import alternating_medians, target_line
from veltranefunc_arrays import add_quad_list, penalty_eq, quad_energies, quad_fromcoo, \
    rows_values, to_bqm

try:
    import dimod
except ImportError:  # (a) needs it
    dimod = None
try:
    import scipy.sparse
except ImportError:  # (b) needs it
    scipy = None

SAMPLES = 1000


def one_hot_rows(groups):
    """CSR rows, one per group of binary indices, each summing to 1."""
    indptr = np.cumsum([0] + [len(g) for g in groups]).tolist()
    indices = [int(j) for g in groups for j in sorted(g)]
    return indptr, indices, [1.0] * len(indices)


def with_penalty(rows, weight, entries):
    """penalty_eq of the one-hot rows times weight, plus the entries'
    objective; the model's form and its constant."""
    indptr, indices, coefs = rows
    count = len(indptr) - 1
    penalty, constant = penalty_eq(indptr, indices, coefs, [1.0] * count, [weight] * count)
    objective = quad_fromcoo(*entries)
    return add_quad_list([penalty, objective], [1.0, 1.0]), constant


def tsp(cities, rng):
    n = cities
    x = np.arange(n * n).reshape(n, n)  # x[c, p]: city c at position p
    rows = one_hot_rows([x[c] for c in range(n)] + [x[:, p] for p in range(n)])
    points = rng.random((n, 2))
    distance = np.linalg.norm(points[:, None] - points[None], axis=2).astype(np.float32)
    r, c, coefs = [], [], []
    for a in range(n):
        for b in range(n):
            if a != b:
                for p in range(n):
                    i, j = int(x[a, p]), int(x[b, (p + 1) % n])
                    r.append(min(i, j))
                    c.append(max(i, j))
                    coefs.append(float(distance[a, b]))
    return rows, with_penalty(rows, float(distance.max()) * n, (r, c, coefs)), n * n


def colouring(nodes, colours, rng):
    x = np.arange(nodes * colours).reshape(nodes, colours)
    rows = one_hot_rows(list(x))
    edges = set()
    while len(edges) < 3 * nodes:
        u, v = rng.integers(0, nodes, 2)
        if u != v:
            edges.add((min(u, v), max(u, v)))
    edges = np.array(sorted(edges))
    r = (edges[:, 0, None] * colours + np.arange(colours)).ravel().tolist()
    c = (edges[:, 1, None] * colours + np.arange(colours)).ravel().tolist()
    return rows, with_penalty(rows, 2.0, (r, c, [1.0] * len(r))), nodes * colours


def energies_case(name, model, variables, samples, rounds):
    qubo, constant = model
    bqm = to_bqm(qubo, list(range(variables)), constant)
    ours = np.asarray(quad_energies(qubo, samples, constant))
    theirs = bqm.energies(samples)
    assert np.allclose(ours, theirs, rtol=1e-9, atol=1e-6), np.abs(ours - theirs).max()
    times = alternating_medians({
        "ours": lambda: quad_energies(qubo, samples, constant),
        "dimod": lambda: bqm.energies(samples),
    }, rounds)
    entries = sum(len(c) for c in qubo.index_list_list)
    print(f"{name}: {variables} binaries, {entries} entries, {len(samples)} samples")
    print(f"  quad_energies {times['ours'] * 1e3:9.2f} ms   dimod energies "
          f"{times['dimod'] * 1e3:9.2f} ms")
    return target_line(f"{name}: quad_energies / dimod bqm.energies",
                       times["ours"] / times["dimod"], 1.0)


def rows_case(name, rows, values, rounds):
    indptr, indices, coefs = rows
    a = scipy.sparse.csr_array((np.asarray(coefs), np.asarray(indices), np.asarray(indptr)),
                               shape=(len(indptr) - 1, values.shape[1]))
    ours = np.asarray(rows_values(indptr, indices, coefs, values))
    theirs = a @ values.T
    assert np.allclose(ours, theirs.T), np.abs(ours - theirs.T).max()
    del ours, theirs
    times = alternating_medians({
        "ours": lambda: rows_values(indptr, indices, coefs, values),
        "scipy": lambda: a @ values.T,
    }, rounds)
    print(f"{name}: {len(indptr) - 1} rows over {values.shape[1]} columns, "
          f"{values.shape[0]} samples")
    print(f"  rows_values {times['ours'] * 1e3:9.2f} ms   scipy A @ X.T "
          f"{times['scipy'] * 1e3:9.2f} ms")
    return target_line(f"{name}: rows_values / scipy A @ X.T",
                       times["ours"] / times["scipy"], 1.5)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    rng = np.random.default_rng(2026)
    met = []
    _, tsp_model, tsp_variables = tsp(40, rng)
    col_rows, col_model, col_variables = colouring(16_000, 4, rng)
    if dimod is None:
        print("(a) skipped: dimod is not installed")
    else:
        samples = rng.integers(0, 2, size=(SAMPLES, tsp_variables), dtype=np.int8)
        met.append(energies_case("TSP-40", tsp_model, tsp_variables, samples, rounds))
        samples = rng.integers(0, 2, size=(SAMPLES, col_variables), dtype=np.int8)
        met.append(energies_case("colouring n=16000 K=4", col_model, col_variables, samples,
                                 rounds))
    if scipy is None:
        print("(b) skipped: scipy is not installed")
    else:
        values = rng.integers(0, 2, size=(SAMPLES, col_variables)).astype(np.float64)
        met.append(rows_case("colouring one-hot rows", col_rows, values, rounds))
    print("all targets met" if all(met) else "some targets NOT MET")


if __name__ == "__main__":
    main()
