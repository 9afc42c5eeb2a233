# The fewest events of Davis's Southern Women that together meet every woman, with pyqubo.
import networkx as nx
import pyqubo
from dwave.samplers import SimulatedAnnealingSampler

graph = nx.davis_southern_women_graph()
women, events = graph.graph["top"], graph.graph["bottom"]
x = {e: pyqubo.Binary(e) for e in events}
h = sum(x.values())
for w in women:
    slack = pyqubo.LogEncInteger(f"{w} slack", (0, len(graph[w]) - 1))
    h += pyqubo.Constraint(2.0 * (sum(x[e] for e in graph[w]) - slack - 1) ** 2, w)
model = h.compile()
answers = model.decode_sampleset(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = min(answers, key=lambda d: d.energy)
broken = best.constraints(only_broken=True)
print("events", sum(best.sample[e] for e in events), "feasible", not broken, "broken", list(broken))
print([e for e in events if best.sample[e]])
