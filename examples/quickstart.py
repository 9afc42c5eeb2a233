"""A small production plan solved end to end: integer variables, a
quadratic objective, an equality constraint as a penalty, the two summed
into one QUBO, handed to dimod as arrays and solved by simulated annealing.

A bakery bakes bread, cake, pie and tarts. Each product sells with a profit
that falls off with the amount (the quadratic terms), cakes and pies compete
for the same customers (a cross term), and the oven must run for exactly
OVEN_HOURS hours. At least two loaves of bread are baked.

    minimise  sum_v (q_v x_v^2 - p_v x_v) + s x_cake x_pie
    subject to sum_v t_v x_v = OVEN_HOURS,  x_v integer in its range

Each integer x_v = R_v + 1 b_{v,0} + 2 b_{v,1} + 4 b_{v,2} is carried by
three binary variables b named (v, d). quad_fromcoo lays the objective's
quadratic terms out as a form, obj_bin rewrites the objective over the
digits, pow_cond_bin squares the constraint's left side minus its right
side under b*b = b, add_quad_list weighs and sums the parts in one call (a
model of thousands of parts is summed the same way), and to_bqm hands the
QUBO to dimod as arrays, without a Python object per entry, with the
constants obj_bin and pow_cond_bin leave out as the model's offset: a
sample's energy is its penalised objective. decode_bin reads the integers
back from the samples.

Run: python examples/quickstart.py   (needs the `examples` extra)
"""

import itertools
import sys
from collections.abc import Sequence

import dimod
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler

from veltranefunc import Lin, obj_bin, pow_cond_bin
from veltranefunc_arrays import add_quad_list, decode_bin, quad_fromcoo, to_bqm

PRODUCTS = ["bread", "cake", "pie", "tart"]
PROFIT = [9.0, 14.0, 11.0, 7.0]  # p_v per unit
FALLOFF = [1.0, 2.0, 1.0, 1.0]  # q_v
COMPETITION = 1.0  # s, on cake x pie
OVEN = [2.0, 3.0, 2.0, 1.0]  # t_v hours per unit
OVEN_HOURS = 16.0
MINIMUM = [2.0, 0.0, 0.0, 0.0]  # R_v: at least two loaves
WEIGHTS = [1.0, 2.0, 4.0]  # digit weights: x_v in R_v .. R_v + 7
PENALTY = 40.0  # larger than anything one hour off the constraint could gain
SEED = 2024

Layout = tuple[list[int], list[list[float]], list[list[float]]]


def objective(x: Sequence[float]) -> float:
    value = sum(q * v * v - p * v for q, p, v in zip(FALLOFF, PROFIT, x))
    return value + COMPETITION * x[1] * x[2]


def oven_hours(x: Sequence[float]) -> float:
    return sum(t * v for t, v in zip(OVEN, x))


def brute_force() -> tuple[int, ...]:
    """The best plan among all integer points that fill the oven exactly."""
    ranges = [range(int(r), int(r) + 8) for r in MINIMUM]
    feasible = (x for x in itertools.product(*ranges) if oven_hours(x) == OVEN_HOURS)
    return min(feasible, key=objective)


def build() -> tuple[Layout, list[list[int]], dimod.BinaryQuadraticModel]:
    """The integers' layout, the names of the binary variables and the
    model, its constant included."""
    n = len(PRODUCTS)
    digits = len(WEIGHTS)
    first_binary = [v * digits for v in range(n)]  # index_binindptr
    names = [[v, d] for v in range(n) for d in range(digits)]  # binindex_index
    ranges = [[r, r + sum(WEIGHTS)] for r in MINIMUM]  # variable_range
    layout = (first_binary, [WEIGHTS] * n, ranges)

    # Objective over the integer variables: its quadratic terms as (row,
    # column, coefficient) triples, the squares and the cake x pie term;
    # quad_fromcoo sorts them into a form.
    quad = quad_fromcoo(
        [0, 1, 2, 3, 1],
        [0, 1, 2, 3, 2],
        FALLOFF + [COMPETITION],
    )
    lin = Lin([0, 1, 2, 3], [-p for p in PROFIT])
    objective_qubo = obj_bin(quad, lin, *layout)

    # (sum_v t_v x_v - OVEN_HOURS)^2 over the binary variables: the offsets
    # move into the constant.
    hours = Lin(list(range(n * digits)), [OVEN[v] * a for v in range(n) for a in WEIGHTS])
    constant = oven_hours(MINIMUM) - OVEN_HOURS
    penalty_qubo = pow_cond_bin(hours, constant)

    # Both parts are in form (ascending rows and columns, one coefficient per
    # column), as the results of the module's operations on ascending input
    # are; add_quad_list checks that and refuses anything else.
    qubo = add_quad_list([objective_qubo, penalty_qubo], [1.0, PENALTY])
    # The constants the forms leave out: the objective's, and the penalty's
    # c^2. The model carries them as its offset.
    dropped = objective(MINIMUM) + PENALTY * constant * constant
    return layout, names, to_bqm(qubo, names, dropped)


def main() -> int:
    layout, names, bqm = build()
    print(f"QUBO: {bqm.num_variables} binary variables, {bqm.num_interactions} interactions")

    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=100, seed=SEED)
    # The integers of every sample at once, one row per sample.
    counts = np.asarray(decode_bin(sampleset.record.sample, sampleset.variables, names, *layout))
    best = int(sampleset.record.energy.argmin())
    found = tuple(int(x) for x in counts[best])
    optimum = brute_force()

    print(f"{'':8}{'sampler':>9}{'optimum':>9}")
    for name, a, b in zip(PRODUCTS, found, optimum):
        print(f"{name:8}{a:9d}{b:9d}")
    print(f"{'hours':8}{oven_hours(found):9g}{oven_hours(optimum):9g}   (must be {OVEN_HOURS:g})")
    print(f"{'cost':8}{objective(found):9g}{objective(optimum):9g}")
    # The model's energy, its offset included, is the penalised objective.
    penalised = objective(found) + PENALTY * (oven_hours(found) - OVEN_HOURS) ** 2
    energy = sampleset.record.energy[best]
    assert energy == penalised, (energy, penalised)

    if oven_hours(found) == OVEN_HOURS and objective(found) == objective(optimum):
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
