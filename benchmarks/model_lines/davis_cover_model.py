# The fewest events of Davis's Southern Women that together meet every woman, with Model.
import networkx as nx
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

graph = nx.davis_southern_women_graph()
women, events = graph.graph["top"], graph.graph["bottom"]
model = Model()
chosen = model.add_binaries(events)
model.add_objective(linear=(chosen, np.ones(len(events))))
met = [model.ids(list(graph[w])) for w in women]
indptr = np.cumsum([0] + [len(m) for m in met])
model.add_constraints("met", indptr, np.concatenate(met), np.ones(indptr[-1]), 1, np.inf, weight=2.0)
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = answers.objective.argmin()
print("events", answers.objective[best], "feasible", answers.feasible[best], "broken", answers.broken(best))
print([e for e, c in zip(events, answers.values[best]) if c])
