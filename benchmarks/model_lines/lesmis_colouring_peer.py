# Colouring the Les Miserables co-appearance graph in K colours, with pyqubo.
import networkx as nx
import pyqubo
from dwave.samplers import SimulatedAnnealingSampler

K = 10
graph = nx.les_miserables_graph()
x = {(n, k): pyqubo.Binary(f"{n}|{k}") for n in graph.nodes for k in range(K)}
h = sum(pyqubo.Constraint(2.0 * (sum(x[n, k] for k in range(K)) - 1) ** 2, n) for n in graph.nodes)
h += sum(x[a, k] * x[b, k] for a, b in graph.edges for k in range(K))
model = h.compile()
answers = model.decode_sampleset(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = min(answers, key=lambda d: d.energy)
broken = best.constraints(only_broken=True)
print("clashes", best.energy, "feasible", not broken, "broken", list(broken))
print({n: k for (n, k) in x if best.sample[f"{n}|{k}"]})
