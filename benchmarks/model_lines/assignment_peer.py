# A quadratic assignment: 8 facilities to 8 places, flow times distance, with pyqubo.
import numpy as np
import pyqubo
from dwave.samplers import SimulatedAnnealingSampler

n = 8
rng = np.random.default_rng(1)
flow, distance = np.triu(rng.integers(0, 10, (2, n, n)), 1)
flow, distance = (flow + flow.T).tolist(), (distance + distance.T).tolist()
x = pyqubo.Array.create("x", (n, n), "BINARY")
h = sum(flow[f][g] * distance[p][q] / 2 * x[f, p] * x[g, q]
        for f in range(n) for g in range(n) for p in range(n) for q in range(n) if flow[f][g] * distance[p][q])
h += sum(pyqubo.Constraint(200.0 * (sum(x[f, p] for p in range(n)) - 1) ** 2, f"facility {f}") for f in range(n))
h += sum(pyqubo.Constraint(200.0 * (sum(x[f, p] for f in range(n)) - 1) ** 2, f"place {p}") for p in range(n))
model = h.compile()
answers = model.decode_sampleset(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = min(answers, key=lambda d: d.energy)
broken = best.constraints(only_broken=True)
print("cost", best.energy, "feasible", not broken, "broken", list(broken))
print("places", [max(range(n), key=lambda p: best.array("x", (f, p))) for f in range(n)])
