# examples/scheduling.py's print shop: integer batches, machine hours and a contract, with pyqubo.
import pyqubo
from dwave.samplers import SimulatedAnnealingSampler

JOBS = ["poster", "flyer", "book", "card"]
PROFIT = [8.0, 5.0, 14.0, 4.0]
FALLOFF = [0.5, 0.25, 1.0, 0.25]
LOWER, UPPER = [0, 0, 1, 0], [7, 9, 6, 8]
x = [pyqubo.LogEncInteger(j, (lo, hi)) for j, lo, hi in zip(JOBS, LOWER, UPPER)]
h = sum(f * c * c - p * c for f, p, c in zip(FALLOFF, PROFIT, x)) + x[2] * x[3]
press = pyqubo.LogEncInteger("press slack", (0, 30 - 4))
binder = pyqubo.LogEncInteger("binder slack", (0, 20 - 3))
contract = pyqubo.LogEncInteger("contract slack", (0, 16 - 5))
h += pyqubo.Constraint(30.0 * (3 * x[0] + x[1] + 4 * x[2] + x[3] + press - 30) ** 2, "press")
h += pyqubo.Constraint(30.0 * (x[1] + 3 * x[2] + 2 * x[3] + binder - 20) ** 2, "binder")
h += pyqubo.Constraint(30.0 * (x[0] + x[1] - contract - 5) ** 2, "contract")
model = h.compile()
answers = model.decode_sampleset(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=50, seed=2))
best = min(answers, key=lambda d: d.energy)
broken = best.constraints(only_broken=True)
print("cost", best.energy, "feasible", not broken, "broken", list(broken))
print({j: best.subh[j] for j in JOBS})
