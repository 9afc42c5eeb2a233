"""A week's plan for a print shop: integer batch counts, capacity
inequalities on two machines and a contract's minimum, built row by row,
sampled by simulated annealing and read back, slacks included.

    minimise  sum_v (f_v x_v^2 - p_v x_v) + s x_book x_card
    subject to  sum_v press_v x_v <= PRESS_HOURS
                sum_v bind_v x_v  <= BINDER_HOURS
                x_poster + x_flyer >= CONTRACT
                x_v integer in [LOWER_v, UPPER_v]

layout_bin writes the integers in binary digits; obj_bin rewrites the
objective over them and obj_bin_constant gives the constant it leaves out;
expand_bin rewrites the rows over the digits, with each row's constant that
shifts its bounds; penalty_ineq gives each row with room a slack and
penalises it as an equality, returning the square's constant and the
slacks' layout. The constants go into the dimod model as its offset, so a
sample's energy is its penalised objective, and decode_bin reads the counts
and the slacks (each row's room) of every sample at once.

Run: python examples/scheduling.py   (needs the `examples` extra)
"""

import itertools
import sys
from collections.abc import Sequence

import dimod
import numpy as np
from numpy.typing import NDArray
from dwave.samplers import SimulatedAnnealingSampler

from veltranefunc import Lin, obj_bin
from veltranefunc_arrays import (
    add_quad_list,
    decode_bin,
    expand_bin,
    layout_bin,
    obj_bin_constant,
    penalty_ineq,
    quad_fromcoo,
    to_bqm,
)

JOBS = ["poster", "flyer", "book", "card"]
PROFIT = [8.0, 5.0, 14.0, 4.0]  # p_v per batch
FALLOFF = [0.5, 0.25, 1.0, 0.25]  # f_v
SHARED = 1.0  # s: books and cards share a binding slot
LOWER = [0, 0, 1, 0]  # one book batch is already sold
UPPER = [7, 9, 6, 8]
# The rows, one coefficient per job (hours per batch, batches): press,
# binder, contract.
ROWS = [[3, 1, 4, 1], [0, 1, 3, 2], [1, 1, 0, 0]]
ROW_LOWER = np.array([-np.inf, -np.inf, 5.0])  # CONTRACT
ROW_UPPER = np.array([30.0, 20.0, np.inf])  # PRESS_HOURS, BINDER_HOURS
PENALTY = 30.0  # more than one hour over or short could gain
SEED = 2


def objective(x: Sequence[int]) -> float:
    value = sum(f * c * c - p * c for f, p, c in zip(FALLOFF, PROFIT, x))
    return value + SHARED * x[2] * x[3]


def rows(x: Sequence[int]) -> list[int]:
    return [sum(a * c for a, c in zip(row, x)) for row in ROWS]


def feasible(x: Sequence[int]) -> bool:
    return all(lo <= r <= hi for lo, r, hi in zip(ROW_LOWER, rows(x), ROW_UPPER))


def brute_force() -> tuple[int, ...]:
    box = itertools.product(*(range(lo, hi + 1) for lo, hi in zip(LOWER, UPPER)))
    return min((x for x in box if feasible(x)), key=objective)


Layout = tuple[list[int], list[list[float]], list[list[float]]]


def build() -> tuple[Layout, Layout, NDArray[np.int64], dimod.BinaryQuadraticModel]:
    """The model with its constant as the offset, the layouts of the
    counts and of the slacks, and the names of the binary indices."""
    layout = layout_bin(LOWER, UPPER)
    digits = sum(len(a) for a in layout[1])
    quad = quad_fromcoo([0, 1, 2, 3, 2], [0, 1, 2, 3, 3], FALLOFF + [SHARED])
    lin = Lin(range(len(JOBS)), [-p for p in PROFIT])
    # The rows over the digits; their constants shift the bounds.
    indptr, indices, coefs, offsets = expand_bin([0, 4, 8, 12], [0, 1, 2, 3] * 3,
                                                 sum(ROWS, []), *layout)
    penalty, constant, slacks = penalty_ineq(indptr, indices, coefs, ROW_LOWER - offsets,
                                             ROW_UPPER - offsets, [PENALTY] * len(ROWS), digits)
    qubo = add_quad_list([obj_bin(quad, lin, *layout), penalty], [1.0, 1.0])
    names = np.arange(digits + sum(len(a) for a in slacks[1]))
    bqm = to_bqm(qubo, names, obj_bin_constant(quad, lin, layout[2]) + constant)
    return layout, slacks, names, bqm


def decode(sampleset: dimod.SampleSet, layout: Layout,
           names: NDArray[np.int64]) -> NDArray[np.int64]:
    """The integers of every sample, one row per sample."""
    return np.asarray(decode_bin(sampleset.record.sample, sampleset.variables, names, *layout),
                      dtype=np.int64)


def main() -> int:
    layout, slacks, names, bqm = build()
    print(f"QUBO: {bqm.num_variables} binary variables, {bqm.num_interactions} interactions")
    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=500, seed=SEED)
    # Every sample's counts and slacks at once.
    counts = decode(sampleset, layout, names)
    rooms = decode(sampleset, slacks, names)

    # The energy is the penalised objective: each row's slack stands for
    # the room below its upper bound (or above its lower bound).
    for x, room, energy in zip(counts.tolist(), rooms.tolist(), sampleset.record.energy):
        gaps = [r + s - hi if hi != np.inf else r - s - lo
                for r, s, lo, hi in zip(rows(x), room, ROW_LOWER, ROW_UPPER)]
        penalised = objective(x) + PENALTY * sum(g * g for g in gaps)
        assert energy == penalised, (x, room, energy, penalised)

    best = int(np.argmin(sampleset.record.energy))
    found = tuple(counts[best].tolist())
    optimum = brute_force()
    print(f"{'':8}{'sampler':>9}{'optimum':>9}")
    for name, a, b in zip(JOBS, found, optimum):
        print(f"{name:8}{a:9d}{b:9d}")
    for label, a, b, s in zip(["press", "binder", "contract"], rows(found), rows(optimum),
                              rooms[best].tolist()):
        print(f"{label:8}{a:9d}{b:9d}   (slack {s})")
    print(f"{'cost':8}{sampleset.record.energy[best]:9g}{objective(optimum):9g}")

    if feasible(found) and objective(found) == objective(optimum):
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
