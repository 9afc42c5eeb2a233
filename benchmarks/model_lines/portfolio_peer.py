# Whole lots of 10 assets, 0 to 5 lots each, spending exactly the budget, with pyqubo.
import numpy as np
import pyqubo
from dwave.samplers import SimulatedAnnealingSampler

assets = [f"asset{i}" for i in range(10)]
rng = np.random.default_rng(2)
price, gain = rng.integers(1, 8, 10), rng.integers(5, 30, 10)
factors = rng.integers(-2, 3, (10, 3))
risk = factors @ factors.T + np.diag(rng.integers(1, 4, 10))
budget = int(price.sum()) * 2
lots = [pyqubo.LogEncInteger(a, (0, 5)) for a in assets]
h = sum(int(risk[i, j]) * lots[i] * lots[j] for i in range(10) for j in range(10))
h -= sum(int(g) * x for g, x in zip(gain, lots))
h += pyqubo.Constraint(20.0 * (sum(int(p) * x for p, x in zip(price, lots)) - budget) ** 2, "budget")
model = h.compile()
answers = model.decode_sampleset(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = min(answers, key=lambda d: d.energy)
broken = best.constraints(only_broken=True)
print("cost", best.energy, "feasible", not broken, "broken", list(broken))
print({a: best.subh[a] for a in assets})
