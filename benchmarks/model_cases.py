"""The model-layer benchmark's models, each written once per road.

Data come from bench_models.py where it has them (colouring, TSP,
knapsack); max-cut and a scaled-up print-shop schedule are made here. Every
road of a model builds the same penalised objective from the same data:

  model       veltranefunc_arrays.Model (labels kept in the model), to_bqm()
  dimod numpy from_numpy_vectors for the objective, then one
              add_linear_equality_constraint / add_linear_inequality_constraint
              per row: the fastest road a dimod user writes
  dimod cqm   a ConstrainedQuadraticModel through cqm_to_bqm
  pyqubo      Constraint (and LogEncInteger), compile(), to_bqm()
  amplify     Amplify's Model to its unconstrained binary polynomial (its own
              form: no dimod model is made from it)
"""

import math
import random

import numpy as np

import bench_models as bm

try:
    import amplify
except ImportError:
    amplify = None

from veltranefunc_arrays import Model

K = bm.COLOURS
dimod, pyqubo = bm.dimod, bm.pyqubo  # None when not installed


# the data ----------------------------------------------------------------------

def colouring_data(n, strings=False):
    data = bm.colouring_model(n, random.Random(n))
    data["labels"] = [f"node{u}/colour{k}" for u in range(n) for k in range(K)] if strings \
        else None
    return data


def tsp_data(cities):
    return bm.tsp_model(cities, random.Random(cities))


def knapsack_data(items, rows):
    return bm.knapsack_model(items, rows, random.Random(3))


def maxcut_data(n, degree=5):
    """A random graph of n nodes and degree * n distinct edges, integer
    weights in [1, 9]."""
    rng = np.random.default_rng(n)
    ends = rng.integers(0, n, (3 * degree * n, 2))
    ends = np.unique(np.sort(ends[ends[:, 0] != ends[:, 1]], axis=1), axis=0)
    ends = ends[rng.permutation(len(ends))[:degree * n]]
    return {"n": n, "u": ends[:, 0].copy(), "v": ends[:, 1].copy(),
            "w": rng.integers(1, 10, len(ends)).astype(float)}


def schedule_data(jobs, machines, contracts, seed=2):
    """examples/scheduling.py grown to many jobs: integer batch counts in
    [lower, upper], each job on two machines of limited hours, contracts
    asking a least total of a few jobs, f x^2 - p x per job and a shared
    term between neighbouring jobs."""
    rng = np.random.default_rng(seed)
    lower = rng.integers(0, 2, jobs)
    upper = lower + rng.integers(3, 12, jobs)
    on = np.stack([rng.permutation(machines)[:2] for _ in range(jobs)])
    hours = rng.integers(1, 5, (jobs, 2))
    machine_rows = [np.flatnonzero((on == m).any(axis=1)) for m in range(machines)]
    machine_coefs = [np.where(on[r, 0] == m, hours[r, 0], hours[r, 1])
                     for m, r in enumerate(machine_rows)]
    capacity = np.array([int((c * (lower[r] + upper[r])).sum()) // 3
                         for r, c in zip(machine_rows, machine_coefs)])
    contract_rows = [np.sort(rng.choice(jobs, 8, replace=False)) for _ in range(contracts)]
    least = np.array([int((lower[r] + upper[r]).sum()) // 2 for r in contract_rows])
    return {"jobs": jobs, "lower": lower, "upper": upper,
            "falloff": rng.integers(1, 4, jobs) / 4, "profit": rng.integers(2, 15, jobs).astype(float),
            "shared": (np.arange(0, jobs - 1, 2), np.arange(1, jobs, 2)),
            "machine": (machine_rows, machine_coefs, capacity),
            "contract": (contract_rows, least), "penalty": 5.0}


def csr(rows, coefs):
    """Compressed sparse rows from a list of index arrays and their coefs."""
    indptr = np.concatenate(([0], np.cumsum([len(r) for r in rows])))
    return indptr, np.concatenate(rows), np.concatenate(coefs).astype(float)


# colouring -----------------------------------------------------------------------

def model_colouring(data):
    model = Model()
    n = data["n"]
    ids = model.add_binaries(data["labels"] if data["labels"] is not None else K * n)
    model.add_one_hot("one colour", ids.reshape(n, K), bm.ONE_HOT)
    model.add_objective(quadratic=data["quad"])
    return model


def dimod_colouring(data):
    """dimod numpy, with the model's labels when it has them."""
    if data["labels"] is None:
        return bm.dimod_numpy_colouring(data)
    labels, n = data["labels"], data["n"]
    bqm = dimod.BinaryQuadraticModel.from_numpy_vectors(np.zeros(K * n), data["quad"], 0.0,
                                                        "BINARY", variable_order=labels)
    for u in range(n):
        bqm.add_linear_equality_constraint([(labels[K * u + k], 1.0) for k in range(K)],
                                           lagrange_multiplier=bm.ONE_HOT, constant=-1.0)
    return bqm


def cqm_colouring(data):
    n = data["n"]
    labels = data["labels"] if data["labels"] is not None else range(K * n)
    cqm = dimod.ConstrainedQuadraticModel()
    cqm.set_objective(dimod.BinaryQuadraticModel.from_numpy_vectors(
        np.zeros(K * n), data["quad"], 0.0, "BINARY", variable_order=labels))
    for u in range(n):
        cqm.add_constraint_from_iterable([(labels[K * u + k], 1) for k in range(K)], "==", rhs=1)
    return dimod.cqm_to_bqm(cqm, lagrange_multiplier=bm.ONE_HOT)[0]


def amplify_colouring(data):
    n = data["n"]
    q = amplify.VariableGenerator().array("Binary", (n, K))
    edges = data["edges"]
    objective = (q.take(edges[:, 0].tolist(), axis=0) * q.take(edges[:, 1].tolist(), axis=0)).sum()
    model = amplify.Model(objective * bm.CONFLICT, amplify.one_hot(q, axis=1) * bm.ONE_HOT)
    return model.to_unconstrained_poly()


# TSP -------------------------------------------------------------------------------

def model_tsp(data):
    n = len(data["distance"])
    model = Model()
    ids = model.add_binaries(n * n).reshape(n, n)  # x[c, t]
    model.add_one_hot("city", ids, bm.TSP_PENALTY)
    model.add_one_hot("step", ids.T, bm.TSP_PENALTY)
    model.add_objective(quadratic=bm.tsp_legs(data["distance"]))
    return model


def cqm_tsp(data):
    n = len(data["distance"])
    cqm = dimod.ConstrainedQuadraticModel()
    cqm.set_objective(dimod.BinaryQuadraticModel.from_numpy_vectors(
        np.zeros(n * n), bm.tsp_legs(data["distance"]), 0.0, "BINARY"))
    for c in range(n):
        cqm.add_constraint_from_iterable([(n * c + t, 1) for t in range(n)], "==", rhs=1)
    for t in range(n):
        cqm.add_constraint_from_iterable([(n * c + t, 1) for c in range(n)], "==", rhs=1)
    return dimod.cqm_to_bqm(cqm, lagrange_multiplier=bm.TSP_PENALTY)[0]


def amplify_tsp(data):
    distance = data["distance"]
    n = len(distance)
    x = amplify.VariableGenerator().array("Binary", (n, n))  # x[c, t]
    legs = amplify.einsum("ij,it,jt->", distance, x, x.roll(-1, axis=1))
    rows = amplify.one_hot(x, axis=1) + amplify.one_hot(x, axis=0)
    return amplify.Model(legs, rows * bm.TSP_PENALTY).to_unconstrained_poly()


# knapsack --------------------------------------------------------------------------

def model_knapsack(data):
    weights = data["weights"]
    rows, items = weights.shape
    model = Model()
    ids = model.add_binaries(items)
    model.add_objective(linear=(ids, -data["values"]))
    model.add_constraints("capacity", np.arange(0, rows * items + 1, items),
                          np.tile(ids, rows), weights.ravel(), -math.inf, data["capacity"],
                          bm.KNAPSACK_PENALTY)
    return model


def dimod_knapsack(data):
    bqm = dimod.BinaryQuadraticModel.from_numpy_vectors(-data["values"].astype(float), ([], [], []),
                                                        0.0, "BINARY")
    items = np.arange(len(data["values"])).tolist()
    for i, (row, capacity) in enumerate(zip(data["weights"].tolist(), data["capacity"].tolist())):
        bqm.add_linear_inequality_constraint(list(zip(items, row)), bm.KNAPSACK_PENALTY, f"c{i}",
                                             ub=capacity)
    return bqm


def amplify_knapsack(data):
    weights = data["weights"]
    x = amplify.VariableGenerator().array("Binary", weights.shape[1])
    rows = amplify.ConstraintList()
    for row, capacity in zip(weights.tolist(), data["capacity"].tolist()):
        rows += amplify.less_equal((x * row).sum(), capacity)
    return binary_poly(amplify.Model(-(x * data["values"].tolist()).sum(),
                                     rows * bm.KNAPSACK_PENALTY))


def binary_poly(model):
    """Amplify's model over binaries only (integers and slacks in its
    digits), its constraints as penalties."""
    binary, _ = model.to_intermediate_model(
        amplify.AcceptableDegrees(objective={"Binary": "Quadratic"}))
    return binary.to_unconstrained_poly()


# max-cut ---------------------------------------------------------------------------
#
# minimise -sum_(u,v) w (x_u + x_v - 2 x_u x_v): the cut's weight, negated.

def model_maxcut(data):
    u, v, w = data["u"], data["v"], data["w"]
    model = Model()
    model.add_binaries(data["n"])
    model.add_objective(linear=(np.concatenate((u, v)), -np.concatenate((w, w))),
                        quadratic=(u, v, 2 * w))
    return model


def dimod_maxcut(data):
    u, v, w = data["u"], data["v"], data["w"]
    n = data["n"]
    linear = -np.bincount(u, w, n) - np.bincount(v, w, n)
    return dimod.BinaryQuadraticModel.from_numpy_vectors(linear, (u, v, 2 * w), 0.0, "BINARY")


def cqm_maxcut(data):
    cqm = dimod.ConstrainedQuadraticModel()
    cqm.set_objective(dimod_maxcut(data))
    return dimod.cqm_to_bqm(cqm)[0]


def pyqubo_maxcut(data):
    x = pyqubo.Array.create("x", shape=data["n"], vartype="BINARY")
    h = sum(-w * (x[a] + x[b] - 2 * x[a] * x[b])
            for a, b, w in zip(data["u"].tolist(), data["v"].tolist(), data["w"].tolist()))
    return h.compile().to_bqm()


def amplify_maxcut(data):
    x = amplify.VariableGenerator().array("Binary", data["n"])
    xu, xv = x.take(data["u"].tolist()), x.take(data["v"].tolist())
    return amplify.Model(-(data["w"].tolist() * (xu + xv - 2 * xu * xv)).sum()).to_unconstrained_poly()


# scheduling ------------------------------------------------------------------------

def model_schedule(data):
    model = Model()
    jobs = data["jobs"]
    ids = model.add_integers(range(jobs), data["lower"], data["upper"])
    first, second = data["shared"]
    model.add_objective(linear=(ids, -data["profit"]),
                        quadratic=(np.concatenate((ids, first)), np.concatenate((ids, second)),
                                   np.concatenate((data["falloff"], np.ones(len(first))))))
    rows, coefs, capacity = data["machine"]
    model.add_constraints("machine", *csr(rows, coefs), -math.inf, capacity, data["penalty"])
    rows, least = data["contract"]
    model.add_constraints("contract", *csr(rows, [np.ones(len(r)) for r in rows]), least,
                          math.inf, data["penalty"])
    return model


def cqm_schedule(data):
    lower, upper = data["lower"].tolist(), data["upper"].tolist()
    # cqm_to_bqm takes integers from 0 only: each count is its lower bound
    # plus such an integer.
    x = [lo + dimod.Integer(j, upper_bound=hi - lo) for j, (lo, hi) in enumerate(zip(lower, upper))]
    cqm = dimod.ConstrainedQuadraticModel()
    first, second = data["shared"]
    cqm.set_objective(dimod.quicksum(f * c * c - p * c for f, p, c in
                                     zip(data["falloff"], data["profit"], x))
                      + dimod.quicksum(x[a] * x[b] for a, b in zip(first, second)))
    rows, coefs, capacity = data["machine"]
    for r, c, cap in zip(rows, coefs, capacity.tolist()):
        cqm.add_constraint(dimod.quicksum(int(a) * x[j] for a, j in zip(c, r)) <= cap)
    rows, least = data["contract"]
    for r, lo in zip(rows, least.tolist()):
        cqm.add_constraint(dimod.quicksum(x[j] for j in r) >= lo)
    return dimod.cqm_to_bqm(cqm, lagrange_multiplier=data["penalty"])[0]


def pyqubo_schedule_model(data):
    """pyqubo's compiled model (decode_sampleset needs it)."""
    lower, upper = data["lower"].tolist(), data["upper"].tolist()
    x = [pyqubo.LogEncInteger(f"x{j}", (lo, hi)) for j, (lo, hi) in enumerate(zip(lower, upper))]
    first, second = data["shared"]
    h = sum(f * c * c - p * c for f, p, c in zip(data["falloff"].tolist(),
                                                 data["profit"].tolist(), x))
    h += sum(x[a] * x[b] for a, b in zip(first.tolist(), second.tolist()))
    weight = data["penalty"]
    rows, coefs, capacity = data["machine"]
    for i, (r, c, cap) in enumerate(zip(rows, coefs, capacity.tolist())):
        total = sum(int(a) * x[j] for a, j in zip(c, r))
        least = sum(int(a) * lower[j] for a, j in zip(c, r))
        slack = pyqubo.LogEncInteger(f"machine{i}", (0, cap - least))
        h += pyqubo.Constraint(weight * (total + slack - cap) ** 2, f"machine {i}")
    rows, least = data["contract"]
    for i, (r, lo) in enumerate(zip(rows, least.tolist())):
        most = sum(upper[j] for j in r)
        slack = pyqubo.LogEncInteger(f"contract{i}", (0, most - lo))
        h += pyqubo.Constraint(weight * (sum(x[j] for j in r) - slack - lo) ** 2, f"contract {i}")
    return h.compile()


def pyqubo_schedule(data):
    return pyqubo_schedule_model(data).to_bqm()


def amplify_schedule(data):
    gen = amplify.VariableGenerator()
    x = [gen.scalar("Integer", bounds=(int(lo), int(hi)))
         for lo, hi in zip(data["lower"], data["upper"])]
    first, second = data["shared"]
    objective = amplify.sum([f * c * c - p * c for f, p, c in
                             zip(data["falloff"].tolist(), data["profit"].tolist(), x)])
    objective += amplify.sum([x[a] * x[b] for a, b in zip(first.tolist(), second.tolist())])
    rows = amplify.ConstraintList()
    r_, c_, capacity = data["machine"]
    for r, c, cap in zip(r_, c_, capacity.tolist()):
        rows += amplify.less_equal(amplify.sum([int(a) * x[j] for a, j in zip(c, r)]), cap)
    r_, least = data["contract"]
    for r, lo in zip(r_, least.tolist()):
        rows += amplify.greater_equal(amplify.sum([x[j] for j in r]), lo)
    return binary_poly(amplify.Model(objective, rows * data["penalty"]))


# the table: model -> (data maker, roads) ------------------------------------------

def to_bqm(build):
    """The model road: build, then to_bqm() (digit numbers; the labels stay
    in the model for decode)."""
    return lambda data: build(data).to_bqm()


ROADS = {
    "colouring": {"model": to_bqm(model_colouring), "dimod numpy": dimod_colouring,
                  "dimod cqm": cqm_colouring, "pyqubo": bm.pyqubo_colouring,
                  "amplify": amplify_colouring},
    "tsp": {"model": to_bqm(model_tsp), "dimod numpy": bm.dimod_numpy_tsp,
            "dimod cqm": cqm_tsp, "pyqubo": bm.pyqubo_tsp, "amplify": amplify_tsp},
    "knapsack": {"model": to_bqm(model_knapsack), "dimod numpy": dimod_knapsack,
                 "dimod cqm": bm.dimod_cqm_knapsack, "pyqubo": bm.pyqubo_knapsack,
                 "amplify": amplify_knapsack},
    "maxcut": {"model": to_bqm(model_maxcut), "dimod numpy": dimod_maxcut,
               "dimod cqm": cqm_maxcut, "pyqubo": pyqubo_maxcut, "amplify": amplify_maxcut},
    "schedule": {"model": to_bqm(model_schedule), "dimod cqm": cqm_schedule,
                 "pyqubo": pyqubo_schedule, "amplify": amplify_schedule},
}
BUILDERS = {"colouring": model_colouring, "tsp": model_tsp, "knapsack": model_knapsack,
            "maxcut": model_maxcut, "schedule": model_schedule}


def available(roads):
    """The roads whose library is installed."""
    missing = {"pyqubo": pyqubo is None, "amplify": amplify is None}
    return {name: road for name, road in roads.items() if not missing.get(name, False)}
