# Weighted max-cut of Zachary's karate club, with Model.
import networkx as nx
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

graph = nx.karate_club_graph()
model = Model()
model.add_binaries(graph.nodes)
a, b, w = np.array([(a, b, d["weight"]) for a, b, d in graph.edges(data=True)]).T
a, b = model.ids(a.astype(int)), model.ids(b.astype(int))
model.add_objective(linear=(np.concatenate([a, b]), -np.concatenate([w, w])), quadratic=(a, b, 2 * w))
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = answers.objective.argmin()
print("cut weight", -answers.objective[best])
print("one side", [n for n, side in zip(model.labels, answers.values[best]) if side])
