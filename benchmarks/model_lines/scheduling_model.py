# examples/scheduling.py's print shop: integer batches, machine hours and a contract, with Model.
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

JOBS = ["poster", "flyer", "book", "card"]
PROFIT = [8.0, 5.0, 14.0, 4.0]
FALLOFF = [0.5, 0.25, 1.0, 0.25]
LOWER, UPPER = [0, 0, 1, 0], [7, 9, 6, 8]
ROWS = [[3, 1, 4, 1], [0, 1, 3, 2], [1, 1, 0, 0]]
ROW_LOWER, ROW_UPPER = [-np.inf, -np.inf, 5], [30, 20, np.inf]
model = Model()
x = model.add_integers(JOBS, LOWER, UPPER)
model.add_objective(linear=(x, [-p for p in PROFIT]), quadratic=([0, 1, 2, 3, 2], [0, 1, 2, 3, 3], FALLOFF + [1.0]))
model.add_constraints("hours", [0, 4, 8, 12], np.tile(x, 3), np.ravel(ROWS), ROW_LOWER, ROW_UPPER, weight=30.0)
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=50, seed=2))
best = answers.objective.argmin()
print("cost", answers.objective[best], "feasible", answers.feasible[best], "broken", answers.broken(best))
print(dict(zip(JOBS, answers.values[best].tolist())))
