"""Every road from expressions to a model that a dimod sampler takes, against
peer libraries:

(a) the equality penalty (sum_i a_i x_i - c)^2 over N_A binary variables
    (about N_A^2 / 2 entries);
(b) an objective over N_B integer variables of DIGITS binary digits with
    N_CROSS cross terms (obj_bin).

Roads, each ending in a dimod.BinaryQuadraticModel:
  veltranefunc via dict    pow_cond_bin / obj_bin, quad_todict, BQM.from_qubo
                           (what sampler.sample_qubo(d) does inside)
  veltranefunc via arrays  the same, quad_tocoo, BQM.from_numpy_vectors (the
                           README's handoff)
  dimod                    (a) add_linear_equality_constraint, (b) cqm_to_bqm
  pyqubo                   compile(), then to_bqm()

Each peer's QUBO is first checked against ours at a small size (the dicts
up to float32 rounding and the constant offset for (a), energies at random
points for (b)), and our two roads must give equal models. Every road is
timed in a fresh process, all in one run; times include building the model
from Python lists. The cyclic collector stays on, as users run. Median of
REPEATS runs (roads that take seconds run fewer times).

On the penalty's model it also times the export alone: quad_tocoo against
dimod's to_numpy_vectors on the same model and against quad_todict, and
measures the peak memory of quad_tocoo (resident set, in a fresh process)
against the size of its arrays.

Writes the chart benchmarks/end_to_end.png (matplotlib, if installed).

Run: PYTHONPATH=<build dir> python benchmarks/bench_end_to_end.py
"""

import gc
import json
import math
import os
import random
import subprocess
import sys

from common import median_time
from veltranefunc import Lin, Quad, obj_bin, pow_cond_bin, quad_todict
from veltranefunc_arrays import quad_tocoo

N_A = 3000
N_B = 1000
DIGITS = 7
N_CROSS = 4000
REPEATS = 5
SLOW = 2.0  # seconds: a peer slower than this runs once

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

CHART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "end_to_end.png")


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

def objective_data(n, n_cross, rng):
    diagonal = [float(rng.randint(1, 4)) for _ in range(n)]
    linear = [float(-rng.randint(50, 300)) for _ in range(n)]
    pairs = set()
    while len(pairs) < n_cross:
        r, s = rng.sample(range(n), 2)
        pairs.add((min(r, s), max(r, s)))
    cross = {pair: float(rng.choice((-2, -1, 1, 2))) for pair in sorted(pairs)}
    return diagonal, linear, cross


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
    data = objective_data(12, 20, rng)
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


# the roads to a dimod model ---------------------------------------------------

def bqm_via_dict(form):
    return dimod.BinaryQuadraticModel.from_qubo(quad_todict(*form))


def bqm_via_arrays(form):
    """The README's handoff."""
    variables, rows, cols, coefs = quad_tocoo(*form)
    r, c, q = np.asarray(rows), np.asarray(cols), np.asarray(coefs)
    linear = np.bincount(r[r == c], weights=q[r == c], minlength=len(variables))
    return dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (r[r != c], c[r != c], q[r != c]), 0.0, "BINARY", variable_order=variables)


WORKLOADS = {
    "penalty": (f"(a) equality penalty, {N_A} binary variables",
                lambda: penalty_data(N_A, random.Random(1))),
    "objective": (f"(b) {N_B} integers of {DIGITS} digits, {N_CROSS} cross terms",
                  lambda: (objective_data(N_B, N_CROSS, random.Random(2)),)),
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


# what runs in a fresh process ---------------------------------------------------

def child_road(workload, road):
    args = WORKLOADS[workload][1]()
    call = ROADS[workload][road]
    return {"seconds": median_time(lambda: call(*args), repeat=REPEATS, warmup=False, slow=SLOW)}


def child_export():
    """quad_tocoo, dimod's to_numpy_vectors and quad_todict on the penalty's
    model."""
    form = penalty_form(*WORKLOADS["penalty"][1]())
    bqm = bqm_via_arrays(form)
    return {
        "entries": len(quad_tocoo(*form)[1]),
        "quad_tocoo": median_time(lambda: quad_tocoo(*form), repeat=REPEATS),
        "to_numpy_vectors": median_time(bqm.to_numpy_vectors, repeat=REPEATS),
        "quad_todict": median_time(lambda: quad_todict(*form), repeat=3, slow=SLOW),
    }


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
    child = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", *args],
                           capture_output=True, text=True, timeout=3600)
    if child.returncode != 0:
        raise RuntimeError(f"{args} failed:\n{child.stderr}")
    return json.loads(child.stdout.splitlines()[-1])


# the run -----------------------------------------------------------------------

def ratio_line(label, ratio, target):
    print(f"  {label:<58} {ratio:7.2f}  (target {target})")


def report_roads(title, times):
    print(title)
    ours = times["veltranefunc via arrays"]
    for name, seconds in times.items():
        print(f"  {name:24} {seconds * 1e3:10.1f} ms   {seconds / ours:7.1f}x via arrays")


def draw(times, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib: not installed, no chart")
        return
    fig, axes = plt.subplots(1, len(times), figsize=(10, 3.2), sharex=True)
    for ax, (workload, roads) in zip(axes, times.items()):
        names = list(roads)[::-1]
        seconds = [roads[n] for n in names]
        colors = ["tab:blue" if n.startswith("veltranefunc") else "tab:gray" for n in names]
        ax.barh(names, seconds, color=colors)
        for y, value in enumerate(seconds):
            ax.text(value * 1.1, y, f"{value:.2g} s", va="center", fontsize=8)
        ax.set_xscale("log")
        ax.set_title(WORKLOADS[workload][0], fontsize=9)
        ax.set_xlabel("seconds to a dimod model (log scale)")
    axes[0].set_xlim(right=max(max(r.values()) for r in times.values()) * 10)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    print(f"chart: {path}")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        mode, rest = sys.argv[2], sys.argv[3:]
        result = {"road": child_road, "export": child_export, "peak": child_peak}[mode](*rest)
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

    times = {}
    for workload, roads in ROADS.items():
        times[workload] = {name: in_fresh_process("road", workload, name)["seconds"]
                           for name in roads}
        report_roads(WORKLOADS[workload][0], times[workload])

    export = in_fresh_process("export")
    peak = in_fresh_process("peak")
    print(f"export of the penalty's model, {export['entries']} entries")
    for name in ("quad_tocoo", "to_numpy_vectors", "quad_todict"):
        print(f"  {name:24} {export[name] * 1e3:10.1f} ms")
    print(f"  quad_tocoo peak {peak['peak'] / 2**20:.1f} MiB above the input, "
          f"arrays {peak['arrays'] / 2**20:.1f} MiB")

    print("ratios")
    ratio_line("quad_tocoo / dimod to_numpy_vectors",
               export["quad_tocoo"] / export["to_numpy_vectors"], "<= 1.5")
    ratio_line("quad_todict / quad_tocoo", export["quad_todict"] / export["quad_tocoo"], ">= 50")
    ratio_line("quad_tocoo peak / size of its arrays", peak["peak"] / peak["arrays"], "<= 1.2")
    penalty, objective = times["penalty"], times["objective"]
    ratio_line("(a) via arrays / dimod's builder",
               penalty["veltranefunc via arrays"] / penalty["dimod"], "<= 1.3")
    ratio_line("(a) via dict / via arrays",
               penalty["veltranefunc via dict"] / penalty["veltranefunc via arrays"], "")
    peers = [objective[n] for n in objective if not n.startswith("veltranefunc")]
    ratio_line("(b) fastest peer / via arrays",
               min(peers) / objective["veltranefunc via arrays"], ">= 10")
    ratio_line("(b) via dict / via arrays",
               objective["veltranefunc via dict"] / objective["veltranefunc via arrays"], "")
    draw(times, CHART)
    return 0


if __name__ == "__main__":
    sys.exit(main())
