# Weighted max-cut of Zachary's karate club, with dimod.
import dimod
import networkx as nx
from dwave.samplers import SimulatedAnnealingSampler

graph = nx.karate_club_graph()
bqm = dimod.BinaryQuadraticModel("BINARY")
for a, b, d in graph.edges(data=True):
    bqm.add_linear_from([(a, -d["weight"]), (b, -d["weight"])])
    bqm.add_quadratic(a, b, 2 * d["weight"])
best = SimulatedAnnealingSampler().sample(bqm, num_reads=10, seed=1).first
print("cut weight", -best.energy)
print("one side", [n for n in graph.nodes if best.sample[n]])
