"""The whole road from expressions to a QUBO dict, against peer libraries,
in one run:

(a) the equality penalty (sum_i a_i x_i - c)^2 over N_A binary variables
    (about N_A^2 / 2 entries): ours pow_cond_bin + quad_todict; dimod
    add_linear_equality_constraint + to_qubo(); pyqubo
    ((sum) ** 2).compile().to_qubo().
(b) an objective over N_B integer variables of DIGITS binary digits with
    N_CROSS cross terms: ours obj_bin + quad_todict; pyqubo LogEncInteger;
    dimod cqm_to_bqm + to_qubo().

Each peer's QUBO is first checked against ours at a small size (the dicts
up to float32 rounding and the constant offset for (a), energies at random
points for (b)). Times include building the model from Python lists. The
cyclic collector stays on, as users run. Median of REPEATS runs (peers that
take seconds run fewer times).

Run: PYTHONPATH=<build dir> python benchmarks/bench_end_to_end.py
"""

import gc
import math
import random
import sys

from common import median_time
from veltranefunc import Lin, Quad, obj_bin, pow_cond_bin, quad_todict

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


def ours_penalty(a, c):
    names = [[0, i] for i in range(len(a))]
    qubo = pow_cond_bin(Lin(range(len(a)), a), -c)
    return quad_todict(qubo, names)


def dimod_penalty(a, c):
    bqm = dimod.BinaryQuadraticModel("BINARY")
    bqm.add_linear_equality_constraint([((0, i), ai) for i, ai in enumerate(a)],
                                       lagrange_multiplier=1.0, constant=-c)
    return bqm.to_qubo()


def pyqubo_penalty(a, c):
    xs = [pyqubo.Binary(f"x{i}") for i in range(len(a))]
    h = (sum(ai * x for ai, x in zip(a, xs)) - c) ** 2
    return h.compile().to_qubo()


def check_penalty():
    a, c = penalty_data(40, random.Random(3))
    ours = ours_penalty(a, c)
    peers = {}
    if dimod is not None:
        qubo, offset = dimod_penalty(a, c)
        assert close(offset, c * c)
        assert same_dict(ours, qubo, lambda n: n[1]), "dimod's penalty QUBO differs"
        peers["dimod"] = dimod_penalty
    if pyqubo is not None:
        qubo, offset = pyqubo_penalty(a, c)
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


def ours_objective(data):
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
    return quad_todict(qubo, [[v, d] for v in range(n) for d in range(DIGITS)])


def pyqubo_objective(data):
    diagonal, linear, cross = data
    upper = (1 << DIGITS) - 1
    xs = [pyqubo.LogEncInteger(f"x{v}", (0, upper)) for v in range(len(diagonal))]
    h = sum(q * x * x + p * x for q, p, x in zip(diagonal, linear, xs))
    h += sum(s * xs[r] * xs[c] for (r, c), s in cross.items())
    return h.compile().to_qubo()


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
    return bqm.to_qubo()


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
        qubo, offset = pyqubo_objective(data)
        for x in points:
            sample = {f"x{v}[{d}]": bit(x, v, 1 << d) for v in range(12) for d in range(DIGITS)}
            assert close(energy(qubo, offset, sample), objective_value(data, x)), "pyqubo differs"
        peers["pyqubo"] = pyqubo_objective
    if dimod is not None:
        qubo, offset = dimod_objective(data)
        for x in points:
            sample = {label: bit(x, label[0], label[1]) for label in {u for k in qubo for u in k}}
            assert close(energy(qubo, offset, sample), objective_value(data, x)), "dimod differs"
        peers["dimod"] = dimod_objective
    return peers


def report(title, ours_seconds, peers):
    print(title)
    print(f"  veltranefunc {ours_seconds * 1e3:10.1f} ms")
    for name, seconds in peers.items():
        print(f"  {name:12} {seconds * 1e3:10.1f} ms   {seconds / ours_seconds:6.1f}x ours")
    if peers:
        fastest = min(peers.values())
        print(f"  speed-up over the fastest peer: {fastest / ours_seconds:.1f}x  (target >= 3)")


def main():
    assert gc.isenabled()
    if dimod is None:
        print("dimod: not installed, skipped")
    if pyqubo is None:
        print("pyqubo: not installed, skipped")

    peers = check_penalty()
    a, c = penalty_data(N_A, random.Random(1))
    n_entries = len(ours_penalty(a, c))
    ours = median_time(lambda: ours_penalty(a, c), repeat=REPEATS, warmup=False, slow=SLOW)
    times = {name: median_time(lambda f=f: f(a, c), repeat=REPEATS, warmup=False, slow=SLOW) for name, f in peers.items()}
    report(f"(a) equality penalty over {N_A} binary variables, {n_entries} entries", ours, times)

    peers = check_objective()
    data = objective_data(N_B, N_CROSS, random.Random(2))
    n_entries = len(ours_objective(data))
    ours = median_time(lambda: ours_objective(data), repeat=REPEATS, warmup=False, slow=SLOW)
    times = {name: median_time(lambda f=f: f(data), repeat=REPEATS, warmup=False, slow=SLOW) for name, f in peers.items()}
    report(f"(b) objective over {N_B} integers of {DIGITS} digits, {N_CROSS} cross terms, "
           f"{n_entries} entries", ours, times)


if __name__ == "__main__":
    sys.exit(main())
