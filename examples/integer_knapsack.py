"""A knapsack with integer counts, there and back: integer variables laid
out in binary digits, a capacity inequality, a QUBO handed to simulated
annealing as arrays, and the sampler's answers decoded into counts and the
objective's value.

A trader packs a van of capacity CAPACITY. Each good has a value per unit
that falls off with the count (the square terms), lamps and chairs share
buyers (a cross term), and each good comes in limited numbers.

    minimise  sum_i (f_i x_i^2 - v_i x_i) + s x_lamp x_chair
    subject to sum_i w_i x_i <= CAPACITY,  x_i integer in [0, u_i]

A Model keeps the counts, the objective and the capacity row. It gives the
row a slack s in [0, CAPACITY] (the room left in the van) and penalises
PENALTY (sum_i w_i x_i + s - CAPACITY)^2, and hands dimod the model with
every constant as its offset, so a sample's energy is its penalised
objective. decode reads every sample's counts, objective and feasibility
at once.

Run: python examples/integer_knapsack.py   (needs the `examples` extra)
"""

import itertools
import math
import sys
from collections.abc import Sequence

import numpy as np
from dwave.samplers import SimulatedAnnealingSampler

from veltranefunc_arrays import Model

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


def build() -> Model:
    model = Model()
    x = model.add_integers(GOODS, 0, STOCK)
    lamp, chair = model.ids(["lamp", "chair"])
    model.add_objective(linear=(x, [-v for v in VALUE]),
                        quadratic=([*x, lamp], [*x, chair], FALLOFF + [SHARED_BUYERS]))
    # One row with no lower bound: the model gives it a slack.
    model.add_constraints("van", [0, len(x)], x, WEIGHT, -math.inf, CAPACITY, PENALTY)
    return model


def main() -> int:
    model = build()
    bqm = model.to_bqm()
    print(f"QUBO: {bqm.num_interactions} interactions over {model.num_digits} binary variables")

    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=200, seed=SEED)
    # Every sample's counts at once: one row per sample, one column per good.
    answers = model.decode(sampleset)
    energies = sampleset.record.energy
    for x, value, feasible in zip(answers.values.tolist(), answers.objective, answers.feasible):
        assert value == objective(x), (x, value)
        assert feasible == (load(x) <= CAPACITY), x
    # The energy is the penalised objective: the penalty is 0 exactly when
    # the slack makes up the room left in the van.
    assert np.array_equal(energies, answers.objective + answers.penalty)

    best = int(np.argmin(energies))
    found = tuple(int(c) for c in answers.values[best])
    optimum = brute_force()
    print(f"{'':8}{'sampler':>9}{'optimum':>9}")
    for name, a, b in zip(GOODS, found, optimum):
        print(f"{name:8}{a:9d}{b:9d}")
    print(f"{'load':8}{load(found):9g}{load(optimum):9g}   (at most {CAPACITY})")
    print(f"{'cost':8}{energies[best]:9g}{objective(optimum):9g}")

    if answers.feasible[best] and objective(found) == objective(optimum):
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
