"""The array export of a model of many small rows, named by plain integers,
against dimod's own export of the same integer-labelled model.

The model is graph colouring with K = 4 colours on n = 16 000 nodes and
24 000 random edges: one one-hot penalty (sum_k x_vk - 1)^2 per node and an
edge term x_uk x_vk per edge and colour, binary index v*K + k named by that
same integer (64 000 rows, 256 000 entries). quad_tovectors with the names
as a numpy array is timed against BinaryQuadraticModel.to_numpy_vectors of
the model that to_bqm gives, the two taking turns in every round. For
information: the names as a list and as pairs (tuples back), quad_tocoo,
and the handoff to_bqm against from_numpy_vectors called by hand.

With --before <build dir of another revision>, also the export with pairs
(which both revisions read) in fresh interpreters of each build taking
turns: the after/before ratio of their medians.

Run: PYTHONPATH=<build dir> python benchmarks/bench_names.py [n] [--before <dir>]
"""

import os
import random
import statistics
import subprocess
import sys

import dimod
import numpy as np

from common import alternating_medians, report
from veltranefunc import Lin, pow_cond_bin
import veltranefunc_arrays as va
from veltranefunc_arrays import add_quad_list, quad_fromcoo, quad_tocoo, quad_tovectors

K = 4
ROUNDS = 15


def colouring(n, rng):
    """The colouring model over binary indices v*K + k, and its constant
    (one per node: each penalty's square drops 1)."""
    edges = set()
    while len(edges) < 3 * n // 2:
        u, v = rng.sample(range(n), 2)
        edges.add((min(u, v), max(u, v)))
    ends = np.array(sorted(edges))
    rows = (ends[:, :1] * K + np.arange(K)).ravel()
    cols = (ends[:, 1:] * K + np.arange(K)).ravel()
    edge_terms = quad_fromcoo(rows, cols, np.ones(len(rows), np.float32))
    penalties = [pow_cond_bin(Lin(range(v * K, v * K + K), [1.0] * K), -1.0) for v in range(n)]
    return add_quad_list(penalties + [edge_terms], [1.0] * (n + 1)), float(n)


def by_hand(qubo, names, offset):
    variables, linear, rows, cols, coefs = quad_tovectors(qubo, names)
    return dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (rows, cols, coefs), offset, "BINARY", variable_order=variables)


CHILD = """
import random, sys
sys.path[:0] = [{build!r}, {here!r}]
from bench_names import colouring, K
from common import median_time
qubo, _ = colouring({n}, random.Random(1))
pairs = [[v, k] for v in range({n}) for k in range(K)]
from veltranefunc_arrays import quad_tovectors
print(median_time(lambda: quad_tovectors(qubo, pairs), repeat=9))
"""


def compare_builds(before, n, rounds=4):
    """Median seconds of the export with pairs in fresh interpreters of the
    build in use and of `before`, alternating."""
    after = os.path.dirname(os.path.abspath(va.__file__))
    here = os.path.dirname(os.path.abspath(__file__))
    runs = {"before": [], "after": []}
    for _ in range(rounds):
        for side, build in (("before", before), ("after", after)):
            child = subprocess.run(
                [sys.executable, "-c", CHILD.format(build=build, here=here, n=n)],
                capture_output=True, text=True, check=True, env=dict(os.environ, PYTHONPATH=""))
            runs[side].append(float(child.stdout))
    return {side: statistics.median(r) for side, r in runs.items()}


def main():
    args = sys.argv[1:]
    before = None
    if "--before" in args:
        at = args.index("--before")
        before = args[at + 1]
        del args[at:at + 2]
    n = int(args[0]) if args else 16_000
    qubo, constant = colouring(n, random.Random(1))
    plain = np.arange(n * K)
    plain_list = list(range(n * K))
    pairs = [[v, k] for v in range(n) for k in range(K)]
    bqm = va.to_bqm(qubo, plain, constant)
    entries = sum(len(row) for row in qubo.coef_list_list)
    print(f"colouring, K = {K}, n = {n}: {len(qubo.index_list)} rows, {entries} entries, "
          f"{bqm.num_interactions} interactions; median of {ROUNDS} interleaved rounds")

    times = alternating_medians({
        "quad_tovectors, plain names (numpy)": lambda: quad_tovectors(qubo, plain),
        "dimod's to_numpy_vectors": bqm.to_numpy_vectors,
    }, ROUNDS)
    for name, seconds in times.items():
        print(f"  {name:<44} {seconds * 1e3:8.2f} ms")
    report("quad_tovectors (plain names) / to_numpy_vectors",
           times["quad_tovectors, plain names (numpy)"] / times["dimod's to_numpy_vectors"], 2.0)

    rest = alternating_medians({
        "quad_tovectors, plain names (list)": lambda: quad_tovectors(qubo, plain_list),
        "quad_tovectors, pairs (list of lists)": lambda: quad_tovectors(qubo, pairs),
        "quad_tocoo, plain names (numpy)": lambda: quad_tocoo(qubo, plain),
        "dimod's to_numpy_vectors": bqm.to_numpy_vectors,
        "to_bqm, plain names": lambda: va.to_bqm(qubo, plain, constant),
        "from_numpy_vectors by hand": lambda: by_hand(qubo, plain, constant),
    }, 5)
    print("for information:")
    for name, seconds in rest.items():
        print(f"  {name:<44} {seconds * 1e3:8.2f} ms")

    if before is not None:
        sides = compare_builds(before, n)
        print("quad_tovectors with pairs, fresh interpreters of each build taking turns:")
        for side, seconds in sides.items():
            print(f"  {side:<44} {seconds * 1e3:8.2f} ms")
        print(f"  after / before {sides['after'] / sides['before']:.2f}")


if __name__ == "__main__":
    main()
