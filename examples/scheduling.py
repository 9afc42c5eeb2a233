"""A week's plan for a print shop: integer batch counts, capacity
inequalities on two machines and a contract's minimum, kept by a Model as
one block of rows, sampled by simulated annealing and read back.

    minimise  sum_v (f_v x_v^2 - p_v x_v) + s x_book x_card
    subject to  sum_v press_v x_v <= PRESS_HOURS
                sum_v bind_v x_v  <= BINDER_HOURS
                x_poster + x_flyer >= CONTRACT
                x_v integer in [LOWER_v, UPPER_v]

The model writes the integers in binary digits, rewrites the objective and
the rows over them, and gives each row with room a slack, penalising it
as an equality; the constants go into the dimod model as its offset, so a
sample's energy is its penalised objective. decode reads every sample's
counts, objective, penalty and each row's violation at once.

Run: python examples/scheduling.py   (needs the `examples` extra)
"""

import itertools
import sys
from collections.abc import Sequence

import numpy as np
from dwave.samplers import SimulatedAnnealingSampler

from veltranefunc_arrays import Model

JOBS = ["poster", "flyer", "book", "card"]
PROFIT = [8.0, 5.0, 14.0, 4.0]  # p_v per batch
FALLOFF = [0.5, 0.25, 1.0, 0.25]  # f_v
SHARED = 1.0  # s: books and cards share a binding slot
LOWER = [0, 0, 1, 0]  # one book batch is already sold
UPPER = [7, 9, 6, 8]
# The rows, one coefficient per job (hours per batch, batches): press,
# binder, contract.
ROWS = [[3, 1, 4, 1], [0, 1, 3, 2], [1, 1, 0, 0]]
ROW_NAMES = ["press", "binder", "contract"]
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


def build() -> Model:
    model = Model()
    x = model.add_integers(JOBS, LOWER, UPPER)
    book, card = model.ids(["book", "card"])
    model.add_objective(linear=(x, [-p for p in PROFIT]),
                        quadratic=([*x, book], [*x, card], FALLOFF + [SHARED]))
    # Three rows over the four jobs, as compressed sparse rows.
    model.add_constraints("capacity", [0, 4, 8, 12], np.tile(x, 3), sum(ROWS, []),
                          ROW_LOWER, ROW_UPPER, PENALTY)
    return model


def main() -> int:
    model = build()
    bqm = model.to_bqm()
    print(f"QUBO: {bqm.num_variables} binary variables, {bqm.num_interactions} interactions")
    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=500, seed=SEED)
    answers = model.decode(sampleset)

    # The energy is the penalised objective; the objective and each row's
    # violation are what plain Python makes of the counts.
    assert np.array_equal(sampleset.record.energy, answers.objective + answers.penalty)
    violations = answers.violations["capacity"]
    for x, value, over in zip(answers.values.tolist(), answers.objective, violations):
        assert value == objective(x), (x, value)
        gaps = [max(lo - r, r - hi, 0.0) for lo, r, hi in zip(ROW_LOWER, rows(x), ROW_UPPER)]
        assert over.tolist() == gaps, (x, over, gaps)

    best = int(np.argmin(sampleset.record.energy))
    found = tuple(answers.values[best].tolist())
    optimum = brute_force()
    print(f"{'':8}{'sampler':>9}{'optimum':>9}")
    for name, a, b in zip(JOBS, found, optimum):
        print(f"{name:8}{a:9d}{b:9d}")
    for label, a, b, lo, hi, over in zip(ROW_NAMES, rows(found), rows(optimum), ROW_LOWER,
                                         ROW_UPPER, violations[best].tolist()):
        bound = f"at most {hi:g}" if hi != np.inf else f"at least {lo:g}"
        print(f"{label:8}{a:9d}{b:9d}   ({bound}, off by {over:g})")
    print(f"{'cost':8}{sampleset.record.energy[best]:9g}{objective(optimum):9g}")

    if answers.feasible[best] and objective(found) == objective(optimum):
        print("The sampler found the optimum.")
        return 0
    print("The sampler missed the optimum.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
