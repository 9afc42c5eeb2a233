"""A knapsack with integer counts, there and back: integer variables laid
out in binary digits, a QUBO handed to simulated annealing as arrays, and
the sampler's answers decoded into counts and the objective's value.

A trader packs a van of capacity CAPACITY. Each good has a value per unit
that falls off with the count (the square terms), lamps and chairs share
buyers (a cross term), and each good comes in limited numbers.

    minimise  sum_i (f_i x_i^2 - v_i x_i) + s x_lamp x_chair
    subject to sum_i w_i x_i <= CAPACITY,  x_i integer in [0, u_i]

The inequality becomes an equality with a slack s in [0, CAPACITY]:
sum_i w_i x_i + s = CAPACITY, weighed in as the penalty
PENALTY (sum_i w_i x_i + s - CAPACITY)^2.

layout_bin writes each integer in binary digits, quad_fromcoo lays the
objective's quadratic terms out as a form, obj_bin rewrites the objective
over the digits, pow_cond_bin squares the constraint, add_quad_list weighs
and sums the two in one call; to_bqm hands the model to dimod with the
constants that obj_bin and pow_cond_bin leave out (obj_bin_constant, and
PENALTY times the square of the constraint's constant) as its offset, so a
sample's energy is its penalised objective. Back from the sampler,
decode_bin reads the integers of every sample at once.

Run: python examples/integer_knapsack.py   (needs the `examples` extra)
"""

import itertools
import sys
from collections.abc import Sequence

import dimod
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler

from veltranefunc import Lin, obj_bin, pow_cond_bin
from veltranefunc_arrays import (
    add_quad_list,
    decode_bin,
    layout_bin,
    obj_bin_constant,
    quad_fromcoo,
    to_bqm,
)

GOODS = ["lamp", "rug", "chair", "vase"]
VALUE = [7.0, 11.0, 6.0, 4.0]  # v_i per unit
FALLOFF = [0.5, 1.0, 0.5, 0.25]  # f_i
SHARED_BUYERS = 1.5  # s, on lamp x chair
WEIGHT = [3.0, 5.0, 2.0, 1.0]  # w_i per unit
STOCK = [3, 2, 4, 5]  # u_i
CAPACITY = 17
# Larger than anything one unit of weight over the capacity could gain.
PENALTY = 20.0
SEED = 7

Names = list[list[int]]
Layout = tuple[list[int], list[list[float]], list[list[float]]]


def objective(x: Sequence[float]) -> float:
    value = sum(f * c * c - v * c for f, v, c in zip(FALLOFF, VALUE, x))
    return value + SHARED_BUYERS * x[0] * x[2]


def load(x: Sequence[float]) -> float:
    return sum(w * c for w, c in zip(WEIGHT, x))


def brute_force() -> tuple[int, ...]:
    """The best packing among all that fit."""
    fitting = (x for x in itertools.product(*(range(u + 1) for u in STOCK))
               if load(x) <= CAPACITY)
    return min(fitting, key=objective)


def build() -> tuple[Layout, Names, dimod.BinaryQuadraticModel]:
    """The layout, the binary names and the model, its constant included."""
    # The goods' counts, then the slack: variables 0 .. 4.
    layout = layout_bin([0] * len(GOODS) + [0], STOCK + [CAPACITY])
    index_binindptr, variable_A, variable_range = layout
    names = [[v, d] for v, weights in enumerate(variable_A) for d in range(len(weights))]

    n = len(GOODS)
    # The objective's quadratic terms as (row, column, coefficient) triples:
    # the squares, then lamp x chair.
    quad = quad_fromcoo(list(range(n)) + [0], list(range(n)) + [2], FALLOFF + [SHARED_BUYERS])
    lin = Lin(list(range(n)), [-v for v in VALUE])
    objective_qubo = obj_bin(quad, lin, *layout)

    # sum_i w_i x_i + s - CAPACITY over the digits; the offsets go into the
    # constant, which pow_cond_bin squares with the rest and leaves out.
    load_weight = WEIGHT + [1.0]
    digits = Lin([p + d for p, weights in zip(index_binindptr, variable_A)
                  for d in range(len(weights))],
                 [w * a for w, weights in zip(load_weight, variable_A) for a in weights])
    constant = sum(w * r[0] for w, r in zip(load_weight, variable_range)) - CAPACITY
    qubo = add_quad_list([objective_qubo, pow_cond_bin(digits, constant)], [1.0, PENALTY])
    dropped = obj_bin_constant(quad, lin, variable_range) + PENALTY * constant * constant
    return layout, names, to_bqm(qubo, names, dropped)


def main() -> int:
    layout, names, bqm = build()
    print(f"QUBO: {bqm.num_interactions} interactions over {len(names)} binary variables")

    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=200, seed=SEED)
    # Every sample's integers at once: one row per sample, one column per
    # variable (the goods, then the slack).
    counts = np.asarray(decode_bin(sampleset.record.sample, sampleset.variables, names, *layout))
    energies = sampleset.record.energy
    for x, energy in zip(counts, energies):
        penalised = objective(x[:-1]) + PENALTY * (load(x[:-1]) + x[-1] - CAPACITY) ** 2
        assert energy == penalised, (energy, penalised)

    best = int(np.argmin(energies))
    found = tuple(int(c) for c in counts[best, :-1])
    optimum = brute_force()
    print(f"{'':8}{'sampler':>9}{'optimum':>9}")
    for name, a, b in zip(GOODS, found, optimum):
        print(f"{name:8}{a:9d}{b:9d}")
    print(f"{'load':8}{load(found):9g}{load(optimum):9g}   (at most {CAPACITY})")
    print(f"{'cost':8}{energies[best]:9g}{objective(optimum):9g}")

    if load(found) <= CAPACITY and objective(found) == objective(optimum):
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
