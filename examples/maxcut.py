"""Weighted max-cut with plain names: the nodes are numbered, the binary
variables are the node numbers, and the sampler's labels come back as those
numbers.

Split the nodes of a weighted graph into two sides so that the edges across
weigh the most. With x_u = 1 for one side, an edge (u, v) is cut when
x_u + x_v - 2 x_u x_v = 1, so

    minimise  sum_(u,v) w_uv (2 x_u x_v - x_u - x_v)  =  -(weight cut)

quad_fromcoo lays the edges out as a form from numpy arrays (each node's
linear term is its diagonal entry), and to_bqm hands it to dimod with the
names table np.arange(NODES): binary index u is named u.

Run: python examples/maxcut.py   (needs the `examples` extra)
"""

import sys

import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from numpy.typing import NDArray

from veltranefunc_arrays import quad_fromcoo, to_bqm

NODES = 18
EDGES = 40
SEED = 5


def graph() -> tuple[NDArray[np.int64], NDArray[np.int64], NDArray[np.float64]]:
    """A random graph's edges (u < v) and their integer weights."""
    rng = np.random.default_rng(SEED)
    pairs: set[tuple[int, int]] = set()
    while len(pairs) < EDGES:
        u, v = sorted(rng.choice(NODES, 2, replace=False).tolist())
        pairs.add((u, v))
    ends = np.array(sorted(pairs), dtype=np.int64)
    return ends[:, 0], ends[:, 1], rng.integers(1, 10, EDGES).astype(np.float64)


def cut_weights(sides: NDArray[np.int64], u: NDArray[np.int64], v: NDArray[np.int64],
                w: NDArray[np.float64]) -> NDArray[np.float64]:
    """The weight cut by each row of `sides` (one 0/1 entry per node)."""
    crossing = sides[:, u] != sides[:, v]
    return np.asarray(crossing @ w, dtype=np.float64)


def best_cut(u: NDArray[np.int64], v: NDArray[np.int64], w: NDArray[np.float64]) -> float:
    """The heaviest cut, over every split with node 0 on side 0."""
    splits = np.arange(1 << (NODES - 1))
    sides = (splits[:, None] >> np.arange(NODES - 1)) & 1
    sides = np.hstack([np.zeros((len(splits), 1), dtype=np.int64), sides])
    return float(cut_weights(sides, u, v, w).max())


def main() -> int:
    u, v, w = graph()
    # 2 w x_u x_v per edge, and -sum of its edges' weights on each node's
    # diagonal.
    degree = np.bincount(np.concatenate([u, v]), np.concatenate([w, w]), NODES)
    nodes = np.arange(NODES)
    qubo = quad_fromcoo(np.concatenate([u, nodes]), np.concatenate([v, nodes]),
                        np.concatenate([2 * w, -degree]))
    bqm = to_bqm(qubo, nodes, 0.0)

    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=100, seed=SEED)
    # The labels are the node numbers themselves.
    assert sorted(sampleset.variables) == nodes.tolist()
    sides = sampleset.record.sample[:, np.argsort(np.asarray(sampleset.variables))]
    cut = cut_weights(sides.astype(np.int64), u, v, w)
    assert np.array_equal(-cut, sampleset.record.energy), "energy is minus the weight cut"

    best = int(np.argmax(cut))
    optimum = best_cut(u, v, w)
    print(f"{NODES} nodes, {EDGES} edges, total weight {w.sum():g}")
    print(f"side of each node: {sides[best].tolist()}")
    print(f"cut weight: sampler {cut[best]:g}, optimum {optimum:g}")
    if cut[best] == optimum:
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
