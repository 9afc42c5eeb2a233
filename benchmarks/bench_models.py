"""Whole models built by their constraints, against peer libraries, each
road ending in a dimod.BinaryQuadraticModel with its constant as the offset:

  colouring   K = 4 colours on a random graph of n nodes and 1.5 n edges, n in
              COLOURING_NODES, integer labels K u + k: one one-hot row per
              node (weight ONE_HOT), CONFLICT x[u,k] x[v,k] per edge and colour;
  tsp         TSP_CITIES cities on an integer grid, x[c,t] = city c is visited
              t-th, labels N c + t: one-hot rows per city and per step (weight
              TSP_PENALTY) and the distance d(c,e) x[c,t] x[e,t+1] of every
              leg;
  knapsack    KNAPSACK_ITEMS binary items of integer values, KNAPSACK_ROWS
              capacity inequalities with integer weights over all items (weight
              KNAPSACK_PENALTY), a log2 slack per row;
  inequality  one upper bound over ROW_BINARIES binaries with integer
              coefficients in [-400, 400] (weight 1).

Roads:
  veltranefunc          penalty_eq / penalty_ineq over the rows as compressed
                        sparse rows (numpy), quad_fromcoo for the remaining
                        terms, add_quad_list, to_bqm with plain integer names
                        and the constant as the offset
  dimod builder         add_linear_equality_constraint /
                        add_linear_inequality_constraint per row,
                        add_quadratic_from / add_linear_from for the rest
  dimod numpy           the rest as numpy vectors (from_numpy_vectors), then
                        the rows as above: the fastest a dimod user writes
  dimod cqm             (knapsack) a ConstrainedQuadraticModel through
                        cqm_to_bqm
  pyqubo                Constraint and LogEncInteger, compile(), to_bqm()

Before timing, every road's model is checked against the model's own
penalised objective at a small size: on random points (and, where a row has
a slack, random slack values written in each road's slack digits) each
road's energy, offset included, equals the objective plus every row's
weighted square, within float32 rounding.

Every road is timed in a fresh process; the roads take turns over ROUNDS
rounds and each figure is the median over the rounds of a process's median
of REPEATS runs (a road slower than SLOW seconds runs once a process, and
one slower than ONCE seconds in the first round is not run again: pyqubo
takes minutes and about 10 GB on the knapsack). The
inequality's form and constant alone (penalty_ineq against dimod's
add_linear_inequality_constraint into an empty model) are timed taking turns
in one process.

The figures go to benchmarks/models.json, and the chart
benchmarks/end_to_end.png is redrawn with them (see common.draw_chart).

Run: PYTHONPATH=<build dir> python benchmarks/bench_models.py [--quick]
(--quick: one round, the smaller sizes only)
"""

import json
import math
import random
import statistics
import sys

import numpy as np

from common import (alternating_medians, draw_chart, in_fresh_process, median_time,
                    save_panels, target_line)
from veltranefunc_arrays import add_quad_list, penalty_eq, penalty_ineq, quad_fromcoo, to_bqm

try:
    import dimod
except ImportError:
    dimod = None
try:
    import pyqubo
except ImportError:
    pyqubo = None

COLOURS = 4
COLOURING_NODES = (4000, 16000)
ONE_HOT = 2.0
CONFLICT = 1.0
TSP_CITIES = (40, 100)
TSP_GRID = 100  # cities on [0, TSP_GRID)^2, distances rounded to integers
TSP_PENALTY = 300.0  # above the longest leg, and exact in float32
KNAPSACK_ITEMS = 1000
KNAPSACK_ROWS = 50
KNAPSACK_PENALTY = 4.0
ROW_BINARIES = 800
REPEATS = 5
ROUNDS = 3
SLOW = 2.0
ONCE = 60.0  # a road slower than this in the first round is not run again


# the models' data and their penalised objectives ------------------------------
#
# Every model is: minimise c.x + x'Qx + sum_i w_i (a_i.x + s_i - b_i)^2 over
# binary x, where s_i is row i's slack (0 for an equality row). `penalised`
# gives that value for a point x and the slacks s.

class Model:
    """Rows as a dense matrix `a` (rows x variables), right-hand sides `b`
    (the upper bounds for inequalities), weights `w`, the linear part `c`
    and the quadratic terms as (rows, cols, coefs) arrays."""

    def __init__(self, a, b, w, c, quad=None, inequality=False):
        self.a, self.b, self.w, self.c = a, b, w, c
        self.quad = quad if quad is not None else (np.zeros(0, np.int64),) * 2 + (np.zeros(0),)
        self.inequality = inequality

    @property
    def variables(self):
        return self.a.shape[1]

    def slack_range(self):
        """Each row's room: its upper bound less the least value it can take."""
        least = np.minimum(self.a, 0).sum(axis=1)
        return (self.b - least).astype(np.int64)

    def penalised(self, x, s):
        rows, cols, coefs = self.quad
        value = float(self.c @ x) + float((coefs * x[rows] * x[cols]).sum())
        return value + float((self.w * (self.a @ x + s - self.b) ** 2).sum())


def colouring_model(n, rng):
    edges = set()
    while len(edges) < 3 * n // 2:
        u, v = rng.randrange(n), rng.randrange(n)
        if u != v:
            edges.add((min(u, v), max(u, v)))
    edges = np.array(sorted(edges), dtype=np.int64)
    a = np.kron(np.eye(n), np.ones(COLOURS)) if n <= 200 else None
    colours = np.arange(COLOURS)
    rows = (COLOURS * edges[:, :1] + colours).ravel()
    cols = (COLOURS * edges[:, 1:] + colours).ravel()
    return {"n": n, "edges": edges, "a": a,
            "quad": (rows, cols, np.full(rows.size, CONFLICT))}


def colouring_dense(data):
    n = data["n"]
    return Model(data["a"], np.ones(n), np.full(n, ONE_HOT), np.zeros(COLOURS * n), data["quad"])


def tsp_model(cities, rng):
    points = np.array([[rng.randrange(TSP_GRID), rng.randrange(TSP_GRID)] for _ in range(cities)])
    distance = np.rint(np.hypot(*(points[:, None, :] - points[None, :, :]).transpose(2, 0, 1)))
    return {"distance": distance}


def tsp_legs(distance):
    """d(c,e) x[c,t] x[e,t+1] for every step t and pair of cities c != e,
    variable x[c,t] numbered N c + t, as upper-triangle entries in row
    order: quad_fromcoo need not sort them, and dimod's from_numpy_vectors
    takes such entries about twice as fast as unordered ones.

    Row x[c,t] meets city e at the steps t+1 (the leg c -> e, d(c,e)) and
    t-1 (the leg e -> c, d(e,c)): two columns per city e, taken in column
    order and kept above the diagonal (N >= 3, so they differ)."""
    n = len(distance)
    c, t, e = np.ogrid[:n, :n, :n]
    after, before = (t + 1) % n, (t - 1) % n
    after_first = np.broadcast_to(after < before, (n, n, n))
    cost_after = np.broadcast_to(distance[c, e], (n, n, n))
    cost_before = np.broadcast_to(distance[e, c], (n, n, n))
    shape = (n, n, n, 2)
    rows = np.broadcast_to((n * c + t)[..., None], shape)
    cols = np.broadcast_to(np.stack(np.broadcast_arrays(n * e + np.minimum(after, before),
                                                        n * e + np.maximum(after, before)),
                                    axis=-1), shape)
    coefs = np.stack([np.where(after_first, cost_after, cost_before),
                      np.where(after_first, cost_before, cost_after)], axis=-1)
    keep = (np.broadcast_to((c != e)[..., None], shape) & (cols > rows)).ravel()
    return rows.ravel()[keep], cols.ravel()[keep], coefs.ravel()[keep]


def tsp_dense(data):
    distance = data["distance"]
    n = len(distance)
    cities = np.kron(np.eye(n), np.ones(n))  # row c: x[c, 0..n-1]
    steps = np.kron(np.ones(n), np.eye(n))  # row t: x[0..n-1, t]
    return Model(np.vstack([cities, steps]), np.ones(2 * n), np.full(2 * n, TSP_PENALTY),
                 np.zeros(n * n), tsp_legs(distance))


def knapsack_model(items, rows, rng):
    weights = np.array([[rng.randint(1, 100) for _ in range(items)] for _ in range(rows)])
    capacity = weights.sum(axis=1) // 3
    values = np.array([rng.randint(1, 100) for _ in range(items)])
    return {"weights": weights, "capacity": capacity, "values": values}


def knapsack_dense(data):
    rows = len(data["capacity"])
    return Model(data["weights"], data["capacity"], np.full(rows, KNAPSACK_PENALTY),
                 -data["values"].astype(float), inequality=True)


def inequality_model(binaries, rng):
    coefs = np.array([rng.randint(-400, 400) for _ in range(binaries)])
    upper = int(coefs[coefs > 0].sum()) // 4
    return {"coefs": coefs, "upper": upper}


def inequality_dense(data):
    return Model(data["coefs"][None, :], np.array([data["upper"]]), np.ones(1),
                 np.zeros(len(data["coefs"])), inequality=True)


# our road ----------------------------------------------------------------------

def ours_colouring(data):
    """The one-hot rows are made straight in CSR: no dense matrix."""
    n, m = data["n"], COLOURS * data["n"]
    rows, constant = penalty_eq(np.arange(0, m + 1, COLOURS), np.arange(m),
                                np.ones(m, np.float32), np.ones(n, np.float32),
                                np.full(n, ONE_HOT, np.float32))
    qubo = add_quad_list([rows, quad_fromcoo(*data["quad"])], [1.0, 1.0])
    return to_bqm(qubo, np.arange(m), constant)


def ours_tsp(data):
    distance = data["distance"]
    n = len(distance)
    cells = np.arange(n * n)
    indices = np.concatenate([cells, cells.reshape(n, n).T.ravel()])
    rows, constant = penalty_eq(np.arange(0, 2 * n * n + 1, n), indices,
                                np.ones(2 * n * n, np.float32), np.ones(2 * n, np.float32),
                                np.full(2 * n, TSP_PENALTY, np.float32))
    qubo = add_quad_list([rows, quad_fromcoo(*tsp_legs(distance))], [1.0, 1.0])
    return to_bqm(qubo, cells, constant)


def ours_inequalities(a, upper, weight, linear):
    """penalty_ineq over dense rows, slack digits after the items, the
    linear part as the diagonal. Returns the model and the slacks' layout."""
    m, n = a.shape
    rows, constant, slacks = penalty_ineq(
        np.arange(0, m * n + 1, n), np.tile(np.arange(n), m), a.ravel().astype(np.float32),
        np.full(m, -np.inf), upper.astype(np.float32), np.full(m, weight, np.float32), n)
    parts = [rows]
    if linear is not None:
        parts.append(quad_fromcoo(np.arange(n), np.arange(n), linear.astype(np.float32)))
    qubo = add_quad_list(parts, [1.0] * len(parts))
    binaries = n + sum(len(digits) for digits in slacks[1])
    return to_bqm(qubo, np.arange(binaries), constant), slacks


def ours_knapsack(data):
    return ours_inequalities(data["weights"], data["capacity"], KNAPSACK_PENALTY,
                             -data["values"])[0]


def ours_inequality(data):
    return ours_inequalities(data["coefs"][None, :], np.array([data["upper"]]), 1.0, None)[0]


def ours_inequality_form(data):
    """The form and its constant alone."""
    coefs = data["coefs"]
    return penalty_ineq([0, len(coefs)], np.arange(len(coefs)), coefs.astype(np.float32),
                        [-math.inf], [data["upper"]], [1.0], len(coefs))


# dimod's roads -------------------------------------------------------------------

def dimod_colouring(data):
    bqm = dimod.BinaryQuadraticModel("BINARY")
    for u in range(data["n"]):
        bqm.add_linear_equality_constraint([(COLOURS * u + k, 1.0) for k in range(COLOURS)],
                                           lagrange_multiplier=ONE_HOT, constant=-1.0)
    bqm.add_quadratic_from(zip(*(part.tolist() for part in data["quad"])))
    return bqm


def dimod_numpy_colouring(data):
    m = COLOURS * data["n"]
    bqm = dimod.BinaryQuadraticModel.from_numpy_vectors(np.zeros(m), data["quad"], 0.0, "BINARY")
    for u in range(data["n"]):
        bqm.add_linear_equality_constraint([(COLOURS * u + k, 1.0) for k in range(COLOURS)],
                                           lagrange_multiplier=ONE_HOT, constant=-1.0)
    return bqm


def dimod_tsp_rows(bqm, n):
    for c in range(n):
        bqm.add_linear_equality_constraint([(n * c + t, 1.0) for t in range(n)],
                                           lagrange_multiplier=TSP_PENALTY, constant=-1.0)
    for t in range(n):
        bqm.add_linear_equality_constraint([(n * c + t, 1.0) for c in range(n)],
                                           lagrange_multiplier=TSP_PENALTY, constant=-1.0)
    return bqm


def dimod_tsp(data):
    distance = data["distance"]
    n = len(distance)
    bqm = dimod.BinaryQuadraticModel("BINARY")
    bqm.add_variables_from((v, 0.0) for v in range(n * n))
    bqm.add_quadratic_from((n * c + t, n * e + (t + 1) % n, distance[c][e])
                           for t in range(n) for c in range(n) for e in range(n) if c != e)
    return dimod_tsp_rows(bqm, n)


def dimod_numpy_tsp(data):
    n = len(data["distance"])
    bqm = dimod.BinaryQuadraticModel.from_numpy_vectors(
        np.zeros(n * n), tsp_legs(data["distance"]), 0.0, "BINARY")
    return dimod_tsp_rows(bqm, n)


def dimod_knapsack(data):
    weights, values = data["weights"].tolist(), data["values"].tolist()
    bqm = dimod.BinaryQuadraticModel("BINARY")
    bqm.add_linear_from((j, -v) for j, v in enumerate(values))
    for i, (row, capacity) in enumerate(zip(weights, data["capacity"].tolist())):
        bqm.add_linear_inequality_constraint(list(enumerate(row)), KNAPSACK_PENALTY, f"c{i}",
                                             ub=capacity)
    return bqm


def dimod_cqm_knapsack(data):
    weights, values = data["weights"].tolist(), data["values"].tolist()
    cqm = dimod.ConstrainedQuadraticModel()
    cqm.set_objective(dimod.BinaryQuadraticModel({j: -v for j, v in enumerate(values)}, {},
                                                 0.0, "BINARY"))
    for i, (row, capacity) in enumerate(zip(weights, data["capacity"].tolist())):
        cqm.add_constraint_from_iterable(list(enumerate(row)), "<=", rhs=capacity, label=f"c{i}")
    bqm, _ = dimod.cqm_to_bqm(cqm, lagrange_multiplier=KNAPSACK_PENALTY)
    return bqm


def dimod_inequality(data):
    bqm = dimod.BinaryQuadraticModel("BINARY")
    bqm.add_linear_inequality_constraint(list(enumerate(data["coefs"].tolist())), 1.0, "c0",
                                         ub=data["upper"])
    return bqm


# pyqubo's roads -------------------------------------------------------------------

def pyqubo_colouring(data):
    n = data["n"]
    x = pyqubo.Array.create("x", shape=COLOURS * n, vartype="BINARY")
    h = sum(pyqubo.Constraint(ONE_HOT * (sum(x[COLOURS * u + k] for k in range(COLOURS)) - 1) ** 2,
                              f"one-hot {u}") for u in range(n))
    h += sum(CONFLICT * x[r] * x[c] for r, c in zip(*(p.tolist() for p in data["quad"][:2])))
    return h.compile().to_bqm()


def pyqubo_tsp(data):
    distance = data["distance"].tolist()
    n = len(distance)
    x = pyqubo.Array.create("x", shape=n * n, vartype="BINARY")
    h = sum(pyqubo.Constraint(TSP_PENALTY * (sum(x[n * c + t] for t in range(n)) - 1) ** 2,
                              f"city {c}") for c in range(n))
    h += sum(pyqubo.Constraint(TSP_PENALTY * (sum(x[n * c + t] for c in range(n)) - 1) ** 2,
                               f"step {t}") for t in range(n))
    h += sum(distance[c][e] * x[n * c + t] * x[n * e + (t + 1) % n]
             for t in range(n) for c in range(n) for e in range(n) if c != e)
    return h.compile().to_bqm()


def pyqubo_inequalities(a, upper, weight, linear):
    m, n = a.shape
    x = pyqubo.Array.create("x", shape=n, vartype="BINARY")
    least = np.minimum(a, 0).sum(axis=1)
    h = 0.0
    for i, (row, b) in enumerate(zip(a.tolist(), upper.tolist())):
        slack = pyqubo.LogEncInteger(f"s{i}", (0, int(b - least[i])))
        h += pyqubo.Constraint(weight * (sum(c * x[j] for j, c in enumerate(row)) + slack - b) ** 2,
                               f"c{i}")
    if linear is not None:
        h += sum(c * x[j] for j, c in enumerate(linear.tolist()))
    return h.compile().to_bqm()


def pyqubo_knapsack(data):
    return pyqubo_inequalities(data["weights"], data["capacity"], KNAPSACK_PENALTY,
                               -data["values"])


def pyqubo_inequality(data):
    return pyqubo_inequalities(data["coefs"][None, :], np.array([data["upper"]]), 1.0, None)


# the roads agree ------------------------------------------------------------------
#
# A road's label of variable j; its slack digits are found in its model
# (ours: in the slacks' layout) and their values read off it: a digit's bias
# with an item j of its row is 2 w_i a_ij times its value.

ROAD_LABELS = {
    "veltranefunc": lambda j: j,
    "dimod builder": lambda j: j,
    "dimod numpy": lambda j: j,
    "dimod cqm": lambda j: j,
    "pyqubo": lambda j: f"x[{j}]",
}


def slack_groups(model, road, bqm):
    """A peer's slack digits by row: digits share their label up to the
    digit number ("slack_<constraint>_<k>", "s<row>[<k>]"), and a group
    belongs to the row its biases with the items are proportional to."""
    item = ROAD_LABELS[road]
    items = {item(j) for j in range(model.variables)}
    groups = {}
    for v in bqm.variables:
        if v not in items:
            stem, number = (v[:-1].split("[") if v.endswith("]") else v.rsplit("_", 1))
            groups.setdefault(stem, []).append((int(number), v))
    by_row = {}
    for digits in groups.values():
        z = min(digits)[1]
        biases = np.array([bqm.adj[z].get(item(j), 0.0) for j in range(model.variables)])
        rows = [i for i in range(len(model.b))
                if np.allclose(biases * model.a[i].max(), model.a[i] * biases.max())]
        assert len(rows) == 1, (road, z)
        by_row[rows[0]] = [v for _, v in sorted(digits)]
    return by_row


def slack_digits(model, road, bqm, layout):
    """Every row's slack digits as (label, value), the largest value first."""
    item = ROAD_LABELS[road]
    if road == "veltranefunc":
        labels = {i: list(range(first, first + len(digits)))
                  for i, (first, digits) in enumerate(zip(layout[0], layout[1]))}
    else:
        labels = slack_groups(model, road, bqm)
    rows = []
    for i in range(len(model.b)):
        j = int(np.flatnonzero(model.a[i])[0])
        digits = [(z, bqm.get_quadratic(z, item(j)) / (2 * model.w[i] * model.a[i, j]))
                  for z in labels.get(i, [])]
        rows.append(sorted(digits, key=lambda d: -d[1]))
    return rows


def write_slack(digits, s):
    """s in the digits, largest first: exact for the layouts of 1, 2, ...,
    2^(k-1) and a last digit of at most 2^k that all three roads use."""
    sample, left = {}, s
    for label, value in digits:
        sample[label] = int(value <= left)
        left -= value * sample[label]
    assert left == 0, (digits, s)
    return sample


def roads_agree(model, bqms, layout=None, points=20, seed=11):
    """Every road's energy at random points (and slacks) is the penalised
    objective. The data are integers that float32 holds exactly, so the
    roads in float32 and in float64 agree to the last rounding of the
    sum."""
    rng = np.random.default_rng(seed)
    ranges = model.slack_range() if model.inequality else np.zeros(len(model.b), np.int64)
    digits = {road: slack_digits(model, road, bqm, layout) if model.inequality
              else [[] for _ in model.b] for road, bqm in bqms.items()}
    for road in bqms:  # the same slack ranges everywhere
        assert [int(round(sum(v for _, v in d))) for d in digits[road]] == \
            (ranges.tolist() if model.inequality else [0] * len(ranges)), road
    for _ in range(points):
        x = rng.integers(0, 2, model.variables)
        # Slacks near each row's room, so that the squares stay small and a
        # wrong bias shows.
        room = model.b - model.a @ x + rng.integers(-2, 3, len(ranges))
        s = np.clip(room, 0, ranges) if model.inequality else np.zeros(len(ranges), np.int64)
        expected = model.penalised(x, s)
        for road, bqm in bqms.items():
            sample = {ROAD_LABELS[road](j): int(v) for j, v in enumerate(x)}
            for row_digits, value in zip(digits[road], s.tolist()):
                sample.update(write_slack(row_digits, value))
            got = bqm.energy(sample)
            assert math.isclose(got, expected, rel_tol=1e-9), \
                (road, got, expected)


def check_all():
    """Each model at a small size: every road against its penalised
    objective."""
    rng = random.Random(5)
    data = colouring_model(60, rng)
    roads = {"veltranefunc": ours_colouring(data), "dimod builder": dimod_colouring(data),
             "dimod numpy": dimod_numpy_colouring(data)}
    if pyqubo is not None:
        roads["pyqubo"] = pyqubo_colouring(data)
    roads_agree(colouring_dense(data), roads)

    data = tsp_model(9, rng)
    roads = {"veltranefunc": ours_tsp(data), "dimod builder": dimod_tsp(data),
             "dimod numpy": dimod_numpy_tsp(data)}
    if pyqubo is not None:
        roads["pyqubo"] = pyqubo_tsp(data)
    roads_agree(tsp_dense(data), roads)

    data = knapsack_model(40, 5, rng)
    ours, layout = ours_inequalities(data["weights"], data["capacity"], KNAPSACK_PENALTY,
                                     -data["values"])
    roads = {"veltranefunc": ours, "dimod builder": dimod_knapsack(data),
             "dimod cqm": dimod_cqm_knapsack(data)}
    if pyqubo is not None:
        roads["pyqubo"] = pyqubo_knapsack(data)
    roads_agree(knapsack_dense(data), roads, layout)

    data = inequality_model(60, rng)
    ours, layout = ours_inequalities(data["coefs"][None, :], np.array([data["upper"]]), 1.0, None)
    roads = {"veltranefunc": ours, "dimod builder": dimod_inequality(data)}
    if pyqubo is not None:
        roads["pyqubo"] = pyqubo_inequality(data)
    roads_agree(inequality_dense(data), roads, layout)
    form, constant, _ = ours_inequality_form(data)
    assert ours.offset == constant


# workloads and timing ------------------------------------------------------------

WORKLOADS = {}
ROADS = {}
for _n in COLOURING_NODES:
    WORKLOADS[f"colouring {_n}"] = (
        f"colouring by rows, K = {COLOURS}, {_n} nodes, {3 * _n // 2} edges, integer labels",
        lambda n=_n: colouring_model(n, random.Random(n)))
    ROADS[f"colouring {_n}"] = {"veltranefunc": ours_colouring, "dimod builder": dimod_colouring,
                                "dimod numpy": dimod_numpy_colouring, "pyqubo": pyqubo_colouring}
for _n in TSP_CITIES:
    WORKLOADS[f"tsp {_n}"] = (f"TSP, {_n} cities ({_n * _n} binaries)",
                              lambda n=_n: tsp_model(n, random.Random(n)))
    ROADS[f"tsp {_n}"] = {"veltranefunc": ours_tsp, "dimod builder": dimod_tsp,
                          "dimod numpy": dimod_numpy_tsp, "pyqubo": pyqubo_tsp}
WORKLOADS["knapsack"] = (
    f"knapsack, {KNAPSACK_ITEMS} items, {KNAPSACK_ROWS} capacity rows",
    lambda: knapsack_model(KNAPSACK_ITEMS, KNAPSACK_ROWS, random.Random(3)))
ROADS["knapsack"] = {"veltranefunc": ours_knapsack, "dimod builder": dimod_knapsack,
                     "dimod cqm": dimod_cqm_knapsack, "pyqubo": pyqubo_knapsack}
WORKLOADS["inequality"] = (
    f"one inequality over {ROW_BINARIES} binaries",
    lambda: inequality_model(ROW_BINARIES, random.Random(4)))
ROADS["inequality"] = {"veltranefunc": ours_inequality, "dimod builder": dimod_inequality,
                       "pyqubo": pyqubo_inequality}
QUICK = {"colouring 4000", "tsp 40", "knapsack", "inequality"}


def child_road(workload, road):
    data = WORKLOADS[workload][1]()
    call = ROADS[workload][road]
    return {"seconds": median_time(lambda: call(data), repeat=REPEATS, warmup=False, slow=SLOW)}


def child_form():
    """The inequality's form and constant against dimod's builder on the
    same row, taking turns."""
    data = WORKLOADS["inequality"][1]()
    return alternating_medians({"penalty_ineq": lambda: ours_inequality_form(data),
                                "add_linear_inequality_constraint": lambda: dimod_inequality(data)},
                               repeat=4 * REPEATS)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--child":
        mode, rest = sys.argv[2], sys.argv[3:]
        print(json.dumps({"road": child_road, "form": child_form}[mode](*rest)))
        return 0
    quick = "--quick" in sys.argv
    if dimod is None:
        print("dimod is needed for every road")
        return 1
    if pyqubo is None:
        print("pyqubo: not installed, skipped")
        for roads in ROADS.values():
            del roads["pyqubo"]
    check_all()
    print("every road's model checked against the penalised objective")

    workloads = [w for w in ROADS if not quick or w in QUICK]
    runs = {w: {road: [] for road in ROADS[w]} for w in workloads}
    for _ in range(1 if quick else ROUNDS):
        for w in workloads:
            for road in ROADS[w]:
                if runs[w][road] and runs[w][road][0] > ONCE:
                    continue
                runs[w][road].append(in_fresh_process(__file__, "road", w, road)["seconds"])
    times = {w: {road: statistics.median(s) for road, s in roads.items()}
             for w, roads in runs.items()}
    for w, roads in times.items():
        print(WORKLOADS[w][0])
        for road, seconds in roads.items():
            print(f"  {road:16} {seconds * 1e3:10.1f} ms   "
                  f"{seconds / roads['veltranefunc']:7.1f}x ours")
    form = in_fresh_process(__file__, "form")
    print("the inequality's form and constant, taking turns in one process")
    for name, seconds in form.items():
        print(f"  {name:34} {seconds * 1e3:8.2f} ms")

    print("targets (ours / theirs: below 1 is faster)")
    verdicts = []

    def target(label, ratio, limit):
        verdicts.append(target_line(label, ratio, limit))

    def against(w, peer, limit):
        if w in times and peer in times[w]:
            target(f"{WORKLOADS[w][0]}: ours / {peer}",
                   times[w]["veltranefunc"] / times[w][peer], limit)

    against(f"colouring {COLOURING_NODES[-1]}", "dimod builder", 0.5)
    against("knapsack", "dimod builder", 1 / 5)
    against("knapsack", "dimod cqm", 1 / 5)
    against("knapsack", "pyqubo", 1 / 50)
    against(f"tsp {TSP_CITIES[-1]}", "dimod builder", 1 / 3)
    against(f"tsp {TSP_CITIES[-1]}", "pyqubo", 1 / 50)
    target("one inequality's form and constant: penalty_ineq / dimod's builder",
           form["penalty_ineq"] / form["add_linear_inequality_constraint"], 0.2)
    print("also (no targets): ours / the fastest dimod road")
    for w, roads in times.items():
        fastest = min(s for road, s in roads.items() if road.startswith("dimod"))
        print(f"  {WORKLOADS[w][0]:58} {roads['veltranefunc'] / fastest:6.2f}")

    if not quick:
        save_panels("models.json", {WORKLOADS[w][0]: {"unit": "seconds to a dimod model",
                                                      "roads": roads}
                                    for w, roads in times.items()})
        draw_chart()
    print(f"targets met: {sum(verdicts)} of {len(verdicts)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
