"""Every road from expressions to a model that a dimod sampler takes, against
peer libraries:

(a) the equality penalty (sum_i a_i x_i - c)^2 over N_A binary variables
    (about N_A^2 / 2 entries);
(b) an objective over N_B integer variables of DIGITS binary digits with
    N_CROSS cross terms (obj_bin);
(c) graph colouring with K colours on a random graph of n nodes and 1.5 n
    edges, n in COLOURING_NODES: one one-hot penalty A (sum_k x[u,k] - 1)^2
    per node and B x[u,k] x[v,k] per edge and colour.

Roads, each ending in a dimod.BinaryQuadraticModel:
  veltranefunc via dict    pow_cond_bin / obj_bin, quad_todict, BQM.from_qubo
                           (what sampler.sample_qubo(d) does inside)
  veltranefunc via arrays  the same, quad_tovectors, BQM.from_numpy_vectors
                           (the README's two-line handoff)
  dimod                    (a) add_linear_equality_constraint, (b) cqm_to_bqm,
                           (c) add_linear_equality_constraint per node and
                           add_quadratic_from for the edges
  pyqubo                   compile(), then to_bqm()
and for (c), where the model is a sum of many forms:
  veltranefunc add_quad_list  one pow_cond_bin per node, the edge terms as one
                           form (quad_fromcoo from numpy arrays), all summed
                           by one add_quad_list, then the two-line handoff
                           with the names table as a 2-D numpy array
  veltranefunc add_quad loop  the same forms summed by add_quad one at a time
                           (each copies the sum so far: skipped at the
                           largest n, where it takes minutes)

Each peer's QUBO is first checked against ours at a small size (the dicts
up to float32 rounding and the constant offset for (a), energies at random
points for (b), the summed dicts for (c)), and our roads must give equal
models. Every road is timed in a fresh process, all in one run; times
include building the model from Python lists (numpy arrays for (c)'s edges
and names).
The cyclic collector stays on, as users run. The roads take turns over
ROUNDS rounds, so that drifts in machine load hit them alike; each figure is
the median over the rounds of a process's median of REPEATS runs (roads that
take seconds run fewer times).

On the penalty's model it also times the export alone: quad_tocoo and
quad_tovectors against dimod's to_numpy_vectors on the same model (taking
turns) and against quad_todict, and measures the peak memory of quad_tocoo
(resident set, in a fresh process) against the size of its arrays. And it
times Lin built from numpy arrays of N_ARRAY entries against numpy's own
copy of the same arrays (taking turns), for the chart.

Writes its figures to benchmarks/end_to_end.json and redraws the chart
benchmarks/end_to_end.png from them and bench_models.py's (matplotlib, if
installed).

Run: PYTHONPATH=<build dir> python benchmarks/bench_end_to_end.py
"""

import gc
import json
import math
import random
import statistics
import sys

from common import (alternating_medians, draw_chart, integer_objective, median_time,
                    save_panels)
from common import in_fresh_process as run_child
from veltranefunc import Lin, Quad, add_quad, obj_bin, pow_cond_bin, quad_todict
from veltranefunc_arrays import add_quad_list, quad_fromcoo, quad_tocoo, quad_tovectors

N_A = 3000
N_B = 1000
DIGITS = 7
N_CROSS = 4000
REPEATS = 5
ROUNDS = 3
SLOW = 2.0  # seconds: a peer slower than this runs once
COLOURS = 4  # K
COLOURING_NODES = (4000, 16000)
ONE_HOT = 2.0  # A
CONFLICT = 1.0  # B
LOOP_LIMIT = 4000  # the add_quad loop's largest n (16 000 nodes: about 90 s)
N_ARRAY = 2 * 10**6  # entries of the numpy input case

try:
    import dimod
except ImportError:
    dimod = None
try:
    import pyqubo
except ImportError:
    pyqubo = None
try:
    import numpy as np
except ImportError:
    np = None


def close(x, y):
    return math.isclose(x, y, rel_tol=1e-6, abs_tol=1e-6)


def same_dict(ours, theirs, label):
    """Both as {(i, j) with i <= j: coefficient}; `label` maps a peer's
    variable to the integer of ours."""
    def normalise(qubo, name):
        out = {}
        for (u, v), coef in qubo.items():
            key = tuple(sorted((name(u), name(v))))
            out[key] = out.get(key, 0.0) + coef
        return {k: c for k, c in out.items() if c != 0.0}

    a = normalise(ours, lambda n: n[1])
    b = normalise(theirs, label)
    return a.keys() == b.keys() and all(close(a[k], b[k]) for k in a)


def energy(qubo, offset, sample):
    return offset + sum(c * sample[u] * sample[v] for (u, v), c in qubo.items())


# (a) equality penalty ------------------------------------------------------

def penalty_data(n, rng):
    a = [float(rng.randint(1, 20)) for _ in range(n)]
    c = float(int(sum(a) / 2))
    return a, c


def penalty_form(a, c):
    """Our form of the penalty and the names of its binary indices."""
    names = [[0, i] for i in range(len(a))]
    return pow_cond_bin(Lin(range(len(a)), a), -c), names


def ours_penalty(a, c):
    return quad_todict(*penalty_form(a, c))


def dimod_penalty(a, c):
    bqm = dimod.BinaryQuadraticModel("BINARY")
    bqm.add_linear_equality_constraint([((0, i), ai) for i, ai in enumerate(a)],
                                       lagrange_multiplier=1.0, constant=-c)
    return bqm


def pyqubo_penalty(a, c):
    xs = [pyqubo.Binary(f"x{i}") for i in range(len(a))]
    h = (sum(ai * x for ai, x in zip(a, xs)) - c) ** 2
    return h.compile()


def check_penalty():
    a, c = penalty_data(40, random.Random(3))
    ours = ours_penalty(a, c)
    peers = {}
    if dimod is not None:
        qubo, offset = dimod_penalty(a, c).to_qubo()
        assert close(offset, c * c)
        assert same_dict(ours, qubo, lambda n: n[1]), "dimod's penalty QUBO differs"
        peers["dimod"] = dimod_penalty
        form = penalty_form(a, c)
        assert bqm_via_arrays(form) == bqm_via_dict(form), "our two roads differ"
    if pyqubo is not None:
        qubo, offset = pyqubo_penalty(a, c).to_qubo()
        assert close(offset, c * c)
        assert same_dict(ours, qubo, lambda n: int(n[1:])), "pyqubo's penalty QUBO differs"
        peers["pyqubo"] = pyqubo_penalty
    return peers


# (b) integer objective -----------------------------------------------------

def objective_value(data, x):
    diagonal, linear, cross = data
    value = sum(q * v * v + p * v for q, p, v in zip(diagonal, linear, x))
    return value + sum(s * x[r] * x[c] for (r, c), s in cross.items())


def objective_form(data):
    """Our form of the objective and the names of its binary indices."""
    diagonal, linear, cross = data
    n = len(diagonal)
    cols = [[v] for v in range(n)]
    coefs = [[q] for q in diagonal]
    for (r, c), s in cross.items():  # sorted pairs: columns ascend within rows
        cols[r].append(c)
        coefs[r].append(s)
    weights = [float(1 << d) for d in range(DIGITS)]
    qubo = obj_bin(Quad(range(n), cols, coefs), Lin(range(n), linear),
                   [v * DIGITS for v in range(n)], [weights] * n, [[0.0]] * n)
    return qubo, [[v, d] for v in range(n) for d in range(DIGITS)]


def ours_objective(data):
    return quad_todict(*objective_form(data))


def pyqubo_objective(data):
    diagonal, linear, cross = data
    upper = (1 << DIGITS) - 1
    xs = [pyqubo.LogEncInteger(f"x{v}", (0, upper)) for v in range(len(diagonal))]
    h = sum(q * x * x + p * x for q, p, x in zip(diagonal, linear, xs))
    h += sum(s * xs[r] * xs[c] for (r, c), s in cross.items())
    return h.compile()


def dimod_objective(data):
    diagonal, linear, cross = data
    n = len(diagonal)
    qm = dimod.QuadraticModel()
    for v in range(n):
        qm.add_variable("INTEGER", v, lower_bound=0, upper_bound=(1 << DIGITS) - 1)
    qm.add_linear_from(zip(range(n), linear))
    qm.add_quadratic_from(((v, v, q) for v, q in enumerate(diagonal)))
    qm.add_quadratic_from(((r, c, s) for (r, c), s in cross.items()))
    cqm = dimod.ConstrainedQuadraticModel()
    cqm.set_objective(qm)
    bqm, _ = dimod.cqm_to_bqm(cqm)
    return bqm


def check_objective():
    rng = random.Random(5)
    data = integer_objective(12, 20, rng)
    points = [[rng.randrange(1 << DIGITS) for _ in range(12)] for _ in range(20)]
    bit = lambda x, v, w: (x[v] // w) % 2  # noqa: E731  (weights are powers of two)

    ours = ours_objective(data)
    for x in points:
        sample = {(v, d): bit(x, v, 1 << d) for v in range(12) for d in range(DIGITS)}
        assert close(energy(ours, 0.0, sample), objective_value(data, x)), "our QUBO is wrong"
    peers = {}
    if pyqubo is not None:
        qubo, offset = pyqubo_objective(data).to_qubo()
        for x in points:
            sample = {f"x{v}[{d}]": bit(x, v, 1 << d) for v in range(12) for d in range(DIGITS)}
            assert close(energy(qubo, offset, sample), objective_value(data, x)), "pyqubo differs"
        peers["pyqubo"] = pyqubo_objective
    if dimod is not None:
        qubo, offset = dimod_objective(data).to_qubo()
        for x in points:
            sample = {label: bit(x, label[0], label[1]) for label in {u for k in qubo for u in k}}
            assert close(energy(qubo, offset, sample), objective_value(data, x)), "dimod differs"
        peers["dimod"] = dimod_objective
        form = objective_form(data)
        assert bqm_via_arrays(form) == bqm_via_dict(form), "our two roads differ"
    return peers


# (c) graph colouring --------------------------------------------------------

def colouring_data(n, rng):
    """The edges (u, v), u < v, of a random graph of n nodes and 1.5 n edges."""
    edges = set()
    while len(edges) < 3 * n // 2:
        u, v = rng.randrange(n), rng.randrange(n)
        if u != v:
            edges.add((min(u, v), max(u, v)))
    return n, sorted(edges)


def colouring_edge_form(n, edges):
    """B x[u,k] x[v,k] for every edge and colour, variable x[u,k] numbered
    K u + k: row K u + k, column K v + k, laid out in numpy."""
    ends = np.asarray(edges, dtype=np.uint64).reshape(-1, 2) * COLOURS
    colours = np.arange(COLOURS, dtype=np.uint64)
    rows = (ends[:, :1] + colours).ravel()
    cols = (ends[:, 1:] + colours).ravel()
    return quad_fromcoo(rows, cols, np.full(rows.size, CONFLICT, np.float32))


def colouring_parts(n, edges):
    """The forms to sum and their weights: one square per node, the edges."""
    ones = [1.0] * COLOURS
    squares = [pow_cond_bin(Lin(range(COLOURS * u, COLOURS * u + COLOURS), ones), -1.0)
               for u in range(n)]
    return squares + [colouring_edge_form(n, edges)], [ONE_HOT] * n + [1.0]


def colouring_names(n):
    """The names table (u, k) of variable K u + k, a 2-D array read in bulk."""
    return np.stack(np.divmod(np.arange(COLOURS * n), COLOURS), axis=1)


def colouring_form(n, edges):
    forms, weights = colouring_parts(n, edges)
    return add_quad_list(forms, weights), colouring_names(n)


def colouring_form_by_loop(n, edges):
    forms, weights = colouring_parts(n, edges)
    qubo = Quad([], [], [])
    for form, weight in zip(forms, weights):
        qubo = add_quad(qubo, form, 1.0, weight)
    return qubo, colouring_names(n)


def dimod_colouring(n, edges):
    bqm = dimod.BinaryQuadraticModel("BINARY")
    for u in range(n):
        bqm.add_linear_equality_constraint([((u, k), 1.0) for k in range(COLOURS)],
                                           lagrange_multiplier=ONE_HOT, constant=-1.0)
    bqm.add_quadratic_from(((u, k), (v, k), CONFLICT) for u, v in edges for k in range(COLOURS))
    return bqm


def pyqubo_colouring(n, edges):
    x = pyqubo.Array.create("x", shape=(n, COLOURS), vartype="BINARY")
    one_hot = sum((sum(x[u, k] for k in range(COLOURS)) - 1) ** 2 for u in range(n))
    conflict = sum(x[u, k] * x[v, k] for u, v in edges for k in range(COLOURS))
    return (ONE_HOT * one_hot + CONFLICT * conflict).compile()


def check_colouring():
    n, edges = colouring_data(60, random.Random(7))
    form = colouring_form(n, edges)
    ours = quad_todict(*form)
    assert ours == quad_todict(*colouring_form_by_loop(n, edges)), "sum and loop differ"
    number = {(u, k): COLOURS * u + k for u in range(n) for k in range(COLOURS)}
    mine = {(number[tuple(a)], number[tuple(b)]): c for (a, b), c in ours.items()}
    # (sum_k x_k - 1)^2 = -sum_k x_k + 2 sum_{k<l} x_k x_l + 1 for binary x
    expected = {}
    for u in range(n):
        for k in range(COLOURS):
            expected[number[u, k], number[u, k]] = -ONE_HOT
            for l in range(k + 1, COLOURS):
                expected[number[u, k], number[u, l]] = 2 * ONE_HOT
    for u, v in edges:
        for k in range(COLOURS):
            expected[number[u, k], number[v, k]] = CONFLICT
    assert same_int_dict(mine, expected), "our colouring QUBO is wrong"
    if dimod is not None:
        qubo, offset = dimod_colouring(n, edges).to_qubo()
        assert close(offset, ONE_HOT * n)
        assert same_int_dict(mine, {(number[a], number[b]): c for (a, b), c in qubo.items()}), \
            "dimod's colouring QUBO differs"
        assert bqm_via_arrays(form) == bqm_via_dict(form), "our two roads differ"
    if pyqubo is not None:
        qubo, offset = pyqubo_colouring(n, edges).to_qubo()
        assert close(offset, ONE_HOT * n)

        def label(name):  # "x[u][k]"
            u, k = name[2:-1].split("][")
            return number[int(u), int(k)]

        assert same_int_dict(mine, {(label(a), label(b)): c for (a, b), c in qubo.items()}), \
            "pyqubo's colouring QUBO differs"


def same_int_dict(ours, theirs):
    """Both as {(i, j) with i <= j: coefficient}, over integer variables."""
    def normalise(qubo):
        out = {}
        for (u, v), coef in qubo.items():
            key = (min(u, v), max(u, v))
            out[key] = out.get(key, 0.0) + coef
        return {k: c for k, c in out.items() if c != 0.0}

    a, b = normalise(ours), normalise(theirs)
    return a.keys() == b.keys() and all(close(a[k], b[k]) for k in a)


# the roads to a dimod model ---------------------------------------------------

def bqm_via_dict(form):
    return dimod.BinaryQuadraticModel.from_qubo(quad_todict(*form))


def bqm_via_arrays(form):
    """The README's two-line handoff."""
    variables, linear, rows, cols, coefs = quad_tovectors(*form)
    return dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (rows, cols, coefs), 0.0, "BINARY", variable_order=variables)


WORKLOADS = {
    "penalty": (f"(a) equality penalty, {N_A} binary variables",
                lambda: penalty_data(N_A, random.Random(1))),
    "objective": (f"(b) {N_B} integers of {DIGITS} digits, {N_CROSS} cross terms",
                  lambda: (integer_objective(N_B, N_CROSS, random.Random(2)),)),
}

ROADS = {
    "penalty": {
        "veltranefunc via dict": lambda a, c: bqm_via_dict(penalty_form(a, c)),
        "veltranefunc via arrays": lambda a, c: bqm_via_arrays(penalty_form(a, c)),
        "dimod": dimod_penalty,
        "pyqubo": lambda a, c: pyqubo_penalty(a, c).to_bqm(),
    },
    "objective": {
        "veltranefunc via dict": lambda data: bqm_via_dict(objective_form(data)),
        "veltranefunc via arrays": lambda data: bqm_via_arrays(objective_form(data)),
        "dimod": dimod_objective,
        "pyqubo": lambda data: pyqubo_objective(data).to_bqm(),
    },
}

for _n in COLOURING_NODES:
    _workload = f"colouring {_n}"
    WORKLOADS[_workload] = (f"(c) colouring, K = {COLOURS}, {_n} nodes, {3 * _n // 2} edges",
                            lambda n=_n: colouring_data(n, random.Random(n)))
    ROADS[_workload] = {
        "veltranefunc add_quad_list": lambda n, edges: bqm_via_arrays(colouring_form(n, edges)),
        "veltranefunc add_quad loop":
            lambda n, edges: bqm_via_arrays(colouring_form_by_loop(n, edges)),
        "dimod": dimod_colouring,
        "pyqubo": lambda n, edges: pyqubo_colouring(n, edges).to_bqm(),
    }
    if _n > LOOP_LIMIT:
        del ROADS[_workload]["veltranefunc add_quad loop"]


# what runs in a fresh process ---------------------------------------------------

def child_road(workload, road):
    args = WORKLOADS[workload][1]()
    call = ROADS[workload][road]
    return {"seconds": median_time(lambda: call(*args), repeat=REPEATS, warmup=False, slow=SLOW)}


def child_export():
    """quad_tocoo, quad_tovectors and dimod's to_numpy_vectors (taking
    turns), and quad_todict, on the penalty's model (dimod's in float64, its
    default)."""
    form = penalty_form(*WORKLOADS["penalty"][1]())
    bqm = bqm_via_arrays(form)
    assert bqm.dtype == np.float64
    times = alternating_medians({
        "quad_tocoo": lambda: quad_tocoo(*form),
        "quad_tovectors": lambda: quad_tovectors(*form),
        "to_numpy_vectors": bqm.to_numpy_vectors,
    }, repeat=2 * REPEATS)
    times["entries"] = len(quad_tocoo(*form)[1])
    times["quad_todict"] = median_time(lambda: quad_todict(*form), repeat=3, slow=SLOW)
    return times


def child_convert():
    """Lin from numpy arrays (int64 indices, float32 coefficients) and from
    the same data as lists, against numpy's own copy of the arrays, taking
    turns."""
    a = np.arange(N_ARRAY)
    b = np.ones(N_ARRAY, np.float32)
    a_list, b_list = a.tolist(), b.tolist()
    return alternating_medians({
        "Lin from numpy arrays": lambda: Lin(a, b),
        "Lin from lists": lambda: Lin(a_list, b_list),
        "numpy copy": lambda: (a.copy(), b.copy()),
    }, repeat=2 * REPEATS)


def child_colouring_parts():
    """Where the add_quad_list road spends its time at the largest n."""
    n, edges = WORKLOADS[f"colouring {COLOURING_NODES[-1]}"][1]()
    ones = [1.0] * COLOURS
    forms, weights = colouring_parts(n, edges)
    qubo = add_quad_list(forms, weights)
    names = colouring_names(n)
    return {
        "one pow_cond_bin per node": median_time(
            lambda: [pow_cond_bin(Lin(range(COLOURS * u, COLOURS * u + COLOURS), ones), -1.0)
                     for u in range(n)], repeat=REPEATS),
        "edge terms (quad_fromcoo)": median_time(lambda: colouring_edge_form(n, edges),
                                                 repeat=REPEATS),
        "add_quad_list": median_time(lambda: add_quad_list(forms, weights), repeat=REPEATS),
        "names": median_time(lambda: colouring_names(n), repeat=REPEATS),
        "quad_tovectors": median_time(lambda: quad_tovectors(qubo, names), repeat=REPEATS),
        "handoff to dimod": median_time(lambda: bqm_via_arrays((qubo, names)), repeat=REPEATS),
    }


def child_penalty_parts():
    """Where (a)'s two-line road spends its time, against dimod's builder,
    taking turns in one process."""
    a, c = WORKLOADS["penalty"][1]()
    form = penalty_form(a, c)
    variables, linear, rows, cols, coefs = quad_tovectors(*form)
    return alternating_medians({
        "form (Lin, pow_cond_bin)": lambda: penalty_form(a, c),
        "quad_tovectors": lambda: quad_tovectors(*form),
        "from_numpy_vectors": lambda: dimod.BinaryQuadraticModel.from_numpy_vectors(
            linear, (rows, cols, coefs), 0.0, "BINARY", variable_order=variables),
        "the whole road": lambda: bqm_via_arrays(penalty_form(a, c)),
        "dimod's builder": lambda: dimod_penalty(a, c),
    }, repeat=REPEATS)


def memory_status():
    with open("/proc/self/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return {k: int(fields[k].split()[0]) * 1024 for k in ("VmRSS", "VmHWM")}


def child_peak():
    """The peak resident set of one quad_tocoo above the set before it, with
    the input built; the peak is reset first."""
    form = penalty_form(*WORKLOADS["penalty"][1]())
    gc.collect()
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # resets the peak to the current resident set
    before = memory_status()["VmRSS"]
    result = quad_tocoo(*form)
    peak = memory_status()["VmHWM"] - before
    arrays = sum(memoryview(a).nbytes for a in result[1:])
    del result
    return {"peak": peak, "arrays": arrays}


def in_fresh_process(*args):
    return run_child(__file__, *args)


# the run -----------------------------------------------------------------------

def ratio_line(label, ratio, target):
    print(f"  {label:<58} {ratio:7.2f}  (target {target})")


def baseline(roads):
    """The road that the others of a workload are set against."""
    return "veltranefunc add_quad_list" if "veltranefunc add_quad_list" in roads \
        else "veltranefunc via arrays"


def report_roads(title, times):
    print(title)
    ours = baseline(times)
    for name, seconds in times.items():
        print(f"  {name:28} {seconds * 1e3:10.1f} ms   {seconds / times[ours]:7.1f}x {ours[13:]}")


def chart_panels(times, convert):
    """The panels this benchmark adds to the chart."""
    panels = {WORKLOADS[w][0]: {"unit": "seconds to a dimod model", "roads": roads}
              for w, roads in times.items()}
    panels[f"Lin from {N_ARRAY / 1e6:g} M entries (int64, float32)"] = {
        "unit": "seconds",
        "roads": {"veltranefunc from numpy arrays": convert["Lin from numpy arrays"],
                  "veltranefunc from lists": convert["Lin from lists"],
                  "numpy's own copy": convert["numpy copy"]}}
    return panels


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        mode, rest = sys.argv[2], sys.argv[3:]
        result = {"road": child_road, "export": child_export, "peak": child_peak,
                  "colouring-parts": child_colouring_parts, "convert": child_convert,
                  "penalty-parts": child_penalty_parts}[mode](*rest)
        print(json.dumps(result))
        return 0

    assert gc.isenabled()
    if dimod is None or np is None:
        print("dimod and numpy are needed for every road to a dimod model")
        return 1
    if pyqubo is None:
        print("pyqubo: not installed, skipped")
        for roads in ROADS.values():
            del roads["pyqubo"]
    check_penalty()
    check_objective()
    check_colouring()

    # The roads take turns, round after round; each figure is a median over
    # the rounds.
    runs = {workload: {name: [] for name in roads} for workload, roads in ROADS.items()}
    for _ in range(ROUNDS):
        for workload, roads in ROADS.items():
            for name in roads:
                runs[workload][name].append(in_fresh_process("road", workload, name)["seconds"])
    times = {workload: {name: statistics.median(seconds) for name, seconds in roads.items()}
             for workload, roads in runs.items()}
    for workload, roads in times.items():
        report_roads(WORKLOADS[workload][0], roads)

    export = in_fresh_process("export")
    peak = in_fresh_process("peak")
    print(f"export of the penalty's model, {export['entries']} entries")
    for name in ("quad_tocoo", "quad_tovectors", "to_numpy_vectors", "quad_todict"):
        print(f"  {name:24} {export[name] * 1e3:10.1f} ms")
    print(f"  quad_tocoo peak {peak['peak'] / 2**20:.1f} MiB above the input, "
          f"arrays {peak['arrays'] / 2**20:.1f} MiB")
    penalty_parts = in_fresh_process("penalty-parts")
    print("(a) the two-line road by part, in one process, taking turns")
    for name, seconds in penalty_parts.items():
        print(f"  {name:28} {seconds * 1e3:10.1f} ms")
    parts = in_fresh_process("colouring-parts")
    print(f"(c) n = {COLOURING_NODES[-1]}, add_quad_list road by part "
          "(the handoff includes quad_tovectors)")
    for name, seconds in parts.items():
        print(f"  {name:28} {seconds * 1e3:10.1f} ms")

    convert = in_fresh_process("convert")
    print(f"Lin from {N_ARRAY} entries")
    for name, seconds in convert.items():
        print(f"  {name:28} {seconds * 1e3:10.1f} ms")

    print("ratios")
    ratio_line("quad_tocoo / dimod to_numpy_vectors",
               export["quad_tocoo"] / export["to_numpy_vectors"], "<= 1.5")
    ratio_line("quad_tovectors / dimod to_numpy_vectors",
               export["quad_tovectors"] / export["to_numpy_vectors"], "<= 1.5")
    ratio_line("quad_todict / quad_tocoo", export["quad_todict"] / export["quad_tocoo"], ">= 50")
    ratio_line("quad_tocoo peak / size of its arrays", peak["peak"] / peak["arrays"], "<= 1.2")
    penalty, objective = times["penalty"], times["objective"]
    ratio_line("(a) via arrays / dimod's builder",
               penalty["veltranefunc via arrays"] / penalty["dimod"], "<= 1.0")
    ratio_line("(a) via dict / via arrays",
               penalty["veltranefunc via dict"] / penalty["veltranefunc via arrays"], "")
    peers = [objective[n] for n in objective if not n.startswith("veltranefunc")]
    ratio_line("(b) fastest peer / via arrays",
               min(peers) / objective["veltranefunc via arrays"], ">= 40")
    ratio_line("(b) via dict / via arrays",
               objective["veltranefunc via dict"] / objective["veltranefunc via arrays"], "")
    small, large = (times[f"colouring {n}"] for n in COLOURING_NODES)
    ratio_line(f"(c) n = {COLOURING_NODES[1]}: add_quad_list / dimod's builder",
               large["veltranefunc add_quad_list"] / large["dimod"], "<= 1.0")
    if "pyqubo" in small:
        ratio_line(f"(c) n = {COLOURING_NODES[0]}: pyqubo / add_quad_list",
                   small["pyqubo"] / small["veltranefunc add_quad_list"], ">= 10")
    ratio_line(f"(c) n = {COLOURING_NODES[0]}: add_quad loop / add_quad_list",
               small["veltranefunc add_quad loop"] / small["veltranefunc add_quad_list"], "")
    ratio_line(f"Lin from numpy arrays / numpy copy, {N_ARRAY} entries",
               convert["Lin from numpy arrays"] / convert["numpy copy"], "<= 3.0")
    ratio_line(f"Lin from lists / numpy copy, {N_ARRAY} entries",
               convert["Lin from lists"] / convert["numpy copy"], "")
    save_panels("end_to_end.json", chart_panels(times, convert))
    draw_chart()
    return 0


if __name__ == "__main__":
    sys.exit(main())
