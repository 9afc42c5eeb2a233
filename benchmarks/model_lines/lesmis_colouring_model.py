# Colouring the Les Miserables co-appearance graph in K colours, with Model.
import networkx as nx
import numpy as np
from dwave.samplers import SimulatedAnnealingSampler
from veltranefunc_arrays import Model

K = 10
graph = nx.les_miserables_graph()
model = Model()
x = model.add_binaries([(n, k) for n in graph.nodes for k in range(K)]).reshape(-1, K)
model.add_one_hot("one colour", x, weight=2.0)
ends = model.ids([(n, 0) for edge in graph.edges for n in edge]).reshape(-1, 2) // K
model.add_objective(quadratic=(x[ends[:, 0]].ravel(), x[ends[:, 1]].ravel(), np.ones(ends.size // 2 * K)))
answers = model.decode(SimulatedAnnealingSampler().sample(model.to_bqm(), num_reads=10, seed=1))
best = answers.objective.argmin()
print("clashes", answers.objective[best], "feasible", answers.feasible[best], "broken", answers.broken(best))
print(dict(zip(graph.nodes, answers.values[best].reshape(-1, K).argmax(axis=1).tolist())))
