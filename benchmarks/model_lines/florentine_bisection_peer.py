# The Florentine families split in two halves (7 or 8 each) cutting the most marriages, with pyqubo.
import networkx as nx
import pyqubo
from dwave.samplers import SimulatedAnnealingSampler

graph = nx.florentine_families_graph()
n = graph.number_of_nodes()
x = {f: pyqubo.Binary(f) for f in graph.nodes}
h = -sum(x[a] + x[b] - 2 * x[a] * x[b] for a, b in graph.edges)
slack = pyqubo.LogEncInteger("slack", (0, n - 2 * (n // 2)))
h += pyqubo.Constraint(4.0 * (sum(x.values()) - slack - n // 2) ** 2, "halves")
model = h.compile()
answers = model.decode_sampleset(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = min(answers, key=lambda d: d.energy)
broken = best.constraints(only_broken=True)
print("cut", -best.energy, "feasible", not broken, "broken", list(broken))
print("one half", [f for f in graph.nodes if best.sample[f]])
