"""A small production plan solved end to end: integer variables, a
quadratic objective and an equality constraint kept by a Model, handed to
dimod as arrays, solved by simulated annealing and read back.

A bakery bakes bread, cake, pie and tarts. Each product sells with a profit
that falls off with the amount (the quadratic terms), cakes and pies compete
for the same customers (a cross term), and the oven must run for exactly
OVEN_HOURS hours. At least two loaves of bread are baked.

    minimise  sum_v (q_v x_v^2 - p_v x_v) + s x_cake x_pie
    subject to sum_v t_v x_v = OVEN_HOURS,  x_v integer in its range

The model lays each integer out in binary digits (x_v = R_v + b_0 + 2 b_1
+ 4 b_2), rewrites the objective over them, penalises the oven's row as
PENALTY (sum_v t_v x_v - OVEN_HOURS)^2, and carries every constant as the
dimod model's offset: a sample's energy is its penalised objective. decode
reads the integers of every sample back, with each sample's objective,
penalty and feasibility.

Run: python examples/quickstart.py   (needs the `examples` extra)
"""

import itertools
import sys
from collections.abc import Sequence

import numpy as np
from dwave.samplers import SimulatedAnnealingSampler

from veltranefunc_arrays import Model

PRODUCTS = ["bread", "cake", "pie", "tart"]
PROFIT = [9.0, 14.0, 11.0, 7.0]  # p_v per unit
FALLOFF = [1.0, 2.0, 1.0, 1.0]  # q_v
COMPETITION = 1.0  # s, on cake x pie
OVEN = [2.0, 3.0, 2.0, 1.0]  # t_v hours per unit
OVEN_HOURS = 16.0
MINIMUM = [2, 0, 0, 0]  # R_v: at least two loaves
SPAN = 7  # x_v in R_v .. R_v + 7: three binary digits each
PENALTY = 40.0  # larger than anything one hour off the constraint could gain
SEED = 2024


def objective(x: Sequence[float]) -> float:
    value = sum(q * v * v - p * v for q, p, v in zip(FALLOFF, PROFIT, x))
    return value + COMPETITION * x[1] * x[2]


def oven_hours(x: Sequence[float]) -> float:
    return sum(t * v for t, v in zip(OVEN, x))


def brute_force() -> tuple[int, ...]:
    """The best plan among all integer points that fill the oven exactly."""
    ranges = [range(r, r + SPAN + 1) for r in MINIMUM]
    feasible = (x for x in itertools.product(*ranges) if oven_hours(x) == OVEN_HOURS)
    return min(feasible, key=objective)


def build() -> Model:
    model = Model()
    x = model.add_integers(PRODUCTS, MINIMUM, [r + SPAN for r in MINIMUM])
    cake, pie = model.ids(["cake", "pie"])
    model.add_objective(
        linear=(x, [-p for p in PROFIT]),
        quadratic=([*x, cake], [*x, pie], FALLOFF + [COMPETITION]),
    )
    # One row, sum_v t_v x_v, whose bounds meet: an equality.
    model.add_constraints("oven", [0, len(x)], x, OVEN, OVEN_HOURS, OVEN_HOURS, PENALTY)
    return model


def main() -> int:
    model = build()
    bqm = model.to_bqm()
    print(f"QUBO: {bqm.num_variables} binary variables, {bqm.num_interactions} interactions")

    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=100, seed=SEED)
    answers = model.decode(sampleset)
    # The model's energy, its offset included, is the penalised objective.
    penalised = [objective(x) + PENALTY * (oven_hours(x) - OVEN_HOURS) ** 2
                 for x in answers.values.tolist()]
    assert np.array_equal(answers.objective + answers.penalty, penalised)
    assert np.array_equal(sampleset.record.energy, penalised)

    best = int(np.argmin(sampleset.record.energy))
    found = tuple(int(v) for v in answers.values[best])
    optimum = brute_force()

    print(f"{'':8}{'sampler':>9}{'optimum':>9}")
    for name, a, b in zip(PRODUCTS, found, optimum):
        print(f"{name:8}{a:9d}{b:9d}")
    print(f"{'hours':8}{oven_hours(found):9g}{oven_hours(optimum):9g}   (must be {OVEN_HOURS:g})")
    print(f"{'cost':8}{answers.objective[best]:9g}{objective(optimum):9g}")

    if answers.feasible[best] and objective(found) == objective(optimum):
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
