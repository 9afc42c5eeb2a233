"""Weighted max-cut over numbered nodes: a Model of plain binaries, one per
node, whose ids are the node numbers; decode reads every sample's sides.

Split the nodes of a weighted graph into two sides so that the edges across
weigh the most. With x_u = 1 for one side, an edge (u, v) is cut when
x_u + x_v - 2 x_u x_v = 1, so

    minimise  sum_(u,v) w_uv (2 x_u x_v - x_u - x_v)  =  -(weight cut)

add_binaries(NODES) adds the nodes as variables 0 .. NODES-1 (no label
objects kept), add_objective takes the edges' products and the nodes'
linear terms as numpy arrays, and to_bqm hands the model to dimod with its
binary variables named by those numbers.

Run: python examples/maxcut.py   (needs the `examples` extra)
"""

import sys

import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from numpy.typing import NDArray

from veltranefunc_arrays import Model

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
    # 2 w x_u x_v per edge, and minus the weight of its edges on each node.
    model = Model()
    nodes = model.add_binaries(NODES)
    degree = np.bincount(np.concatenate([u, v]), np.concatenate([w, w]), NODES)
    model.add_objective(linear=(nodes, -degree), quadratic=(u, v, 2 * w))

    sampleset = SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=100, seed=SEED)
    # The labels are the node numbers themselves.
    assert sorted(sampleset.variables) == nodes.tolist()
    answers = model.decode(sampleset)
    sides = answers.values.astype(np.int64)
    cut = cut_weights(sides, u, v, w)
    assert np.array_equal(-cut, sampleset.record.energy), "energy is minus the weight cut"
    assert np.array_equal(-cut, answers.objective)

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
