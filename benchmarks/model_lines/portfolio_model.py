# Whole lots of 10 assets, 0 to 5 lots each, spending exactly the budget, with Model.
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

assets = [f"asset{i}" for i in range(10)]
rng = np.random.default_rng(2)
price, gain = rng.integers(1, 8, 10), rng.integers(5, 30, 10)
factors = rng.integers(-2, 3, (10, 3))
risk = factors @ factors.T + np.diag(rng.integers(1, 4, 10))
budget = int(price.sum()) * 2
model = Model()
lots = model.add_integers(assets, 0, 5)
i, j = np.indices(risk.shape).reshape(2, -1)
model.add_objective(linear=(lots, -gain), quadratic=(lots[i], lots[j], risk.ravel()))
model.add_constraints("budget", [0, 10], lots, price, budget, budget, weight=20.0)
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = answers.objective.argmin()
print("cost", answers.objective[best], "feasible", answers.feasible[best], "broken", answers.broken(best))
print(dict(zip(assets, answers.values[best].tolist())))
