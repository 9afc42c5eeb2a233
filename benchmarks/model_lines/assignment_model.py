# A quadratic assignment: 8 facilities to 8 places, flow times distance, with Model.
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

n = 8
rng = np.random.default_rng(1)
flow, distance = np.triu(rng.integers(0, 10, (2, n, n)), 1)
flow, distance = flow + flow.T, distance + distance.T
model = Model()
x = model.add_binaries([(f, p) for f in range(n) for p in range(n)]).reshape(n, n)
model.add_one_hot("facility", x, weight=200.0)
model.add_one_hot("place", x.T, weight=200.0)
f, p, g, q = np.indices((n, n, n, n)).reshape(4, -1)
model.add_objective(quadratic=(x[f, p], x[g, q], flow[f, g] * distance[p, q] / 2))
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = answers.objective.argmin()
print("cost", answers.objective[best], "feasible", answers.feasible[best], "broken", answers.broken(best))
print("places", answers.values[best].reshape(n, n).argmax(axis=1).tolist())
