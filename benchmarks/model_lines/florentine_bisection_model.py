# The Florentine families split in two halves (7 or 8 each) cutting the most marriages, with Model.
import networkx as nx
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

graph = nx.florentine_families_graph()
n = graph.number_of_nodes()
model = Model()
ids = model.add_binaries(graph.nodes)
a, b = model.ids([f for edge in graph.edges for f in edge]).reshape(-1, 2).T
model.add_objective(linear=(np.concatenate([a, b]), -np.ones(2 * len(a))), quadratic=(a, b, 2 * np.ones(len(a))))
model.add_constraints("halves", [0, n], ids, np.ones(n), n // 2, n - n // 2, weight=4.0)
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = answers.objective.argmin()
print("cut", -answers.objective[best], "feasible", answers.feasible[best], "broken", answers.broken(best))
print("one half", [f for f, side in zip(model.labels, answers.values[best]) if side])
