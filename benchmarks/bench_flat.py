"""Forms kept in flat tables, before against after: the same cases timed in
fresh processes of two builds, taking turns.

Cases (each one call, or one loop of calls, timed as the median of REPEATS
runs inside its process):
  fromcoo        quad_fromcoo of the colouring model's 96 000 edge entries
                 (K = 4, 16 000 nodes, 24 000 edges), shuffled; beside it
                 numpy's lexsort of the same arrays, in the same process
  square         a 4-term Lin from a range and a list, then pow_cond_bin of
                 it, for each of 16 000 nodes (reported per node)
  add_quad_list  the colouring model's forms (a one-hot penalty per node, the
                 edges as one form) summed by one add_quad_list
  tovectors      quad_tovectors of the summed colouring model; beside it
                 dimod's to_numpy_vectors of the same model as a BQM
  penalty ...    the 4.5 M-entry equality penalty (3000 variables): its
                 pow_cond_bin, quad_tovectors and quad_todict
  integers ...   1000 integers of 7 digits with 4000 cross terms: obj_bin,
                 quad_tovectors and quad_todict

Each case runs ROUNDS times for each build, the builds alternating; a
figure is the median over rounds of a process's median. Ratios are after /
before (below 1 is faster), and a few cases have targets in time or
against a baseline of the same process.

Run: python benchmarks/bench_flat.py <before build dir> <after build dir>
"""

import json
import os
import random
import statistics
import subprocess
import sys

from common import integer_objective, median_time, report

ROUNDS = 3
REPEATS = 9
COLOURS = 4
NODES = 16_000
N_A = 3000
N_B = 1000
DIGITS = 7
N_CROSS = 4000


def colouring_edges(rng):
    edges = set()
    while len(edges) < 3 * NODES // 2:
        u, v = rng.randrange(NODES), rng.randrange(NODES)
        if u != v:
            edges.add((min(u, v), max(u, v)))
    return sorted(edges)


def edge_arrays(np, shuffled):
    ends = np.asarray(colouring_edges(random.Random(NODES)), dtype=np.uint64) * COLOURS
    colours = np.arange(COLOURS, dtype=np.uint64)
    rows = (ends[:, :1] + colours).ravel()
    cols = (ends[:, 1:] + colours).ravel()
    coefs = np.ones(rows.size, np.float32)
    if shuffled:
        order = np.random.default_rng(1).permutation(rows.size)
        rows, cols, coefs = rows[order], cols[order], coefs[order]
    return rows, cols, coefs


def colouring_parts(vf, va, np):
    ones = [1.0] * COLOURS
    squares = [vf.pow_cond_bin(vf.Lin(range(COLOURS * u, COLOURS * u + COLOURS), ones), -1.0)
               for u in range(NODES)]
    return squares + [va.quad_fromcoo(*edge_arrays(np, False))], [2.0] * NODES + [1.0]


def colouring_names(np):
    return np.stack(np.divmod(np.arange(COLOURS * NODES), COLOURS), axis=1)


def penalty(vf):
    rng = random.Random(1)
    a = [float(rng.randint(1, 20)) for _ in range(N_A)]
    c = float(int(sum(a) / 2))
    return vf.pow_cond_bin(vf.Lin(range(N_A), a), -c), [[0, i] for i in range(N_A)]


def integers(vf):
    diagonal, linear, cross = integer_objective(N_B, N_CROSS, random.Random(2))
    cols = [[v] for v in range(N_B)]
    coefs = [[q] for q in diagonal]
    for (r, c), s in cross.items():
        cols[r].append(c)
        coefs[r].append(s)
    weights = [float(1 << d) for d in range(DIGITS)]
    args = (vf.Quad(range(N_B), cols, coefs), vf.Lin(range(N_B), linear),
            [v * DIGITS for v in range(N_B)], [weights] * N_B, [[0.0]] * N_B)
    names = [[v, d] for v in range(N_B) for d in range(DIGITS)]
    return args, names


def child(case):
    """Times `case` in this process; prints {"seconds": ..., "baseline": ...}."""
    import numpy as np
    import veltranefunc as vf
    import veltranefunc_arrays as va

    out = {}
    if case == "fromcoo":
        rows, cols, coefs = edge_arrays(np, True)
        out["seconds"] = median_time(lambda: va.quad_fromcoo(rows, cols, coefs), REPEATS)
        out["baseline"] = median_time(lambda: np.lexsort((cols, rows)), REPEATS)
    elif case == "square":
        ones = [1.0] * COLOURS

        def squares():
            for u in range(NODES):
                vf.pow_cond_bin(vf.Lin(range(COLOURS * u, COLOURS * u + COLOURS), ones), -1.0)

        out["seconds"] = median_time(squares, REPEATS) / NODES
    elif case == "add_quad_list":
        forms, weights = colouring_parts(vf, va, np)
        out["seconds"] = median_time(lambda: va.add_quad_list(forms, weights), REPEATS)
    elif case == "tovectors":
        import dimod

        forms, weights = colouring_parts(vf, va, np)
        qubo, names = va.add_quad_list(forms, weights), colouring_names(np)
        out["seconds"] = median_time(lambda: va.quad_tovectors(qubo, names), REPEATS)
        variables, linear, r, c, q = va.quad_tovectors(qubo, names)
        bqm = dimod.BinaryQuadraticModel.from_numpy_vectors(
            linear, (r, c, q), 0.0, "BINARY", variable_order=variables)
        out["baseline"] = median_time(lambda: bqm.to_numpy_vectors(), REPEATS)
    elif case.startswith("penalty"):
        qubo, names = penalty(vf)
        rng = random.Random(1)
        a = [float(rng.randint(1, 20)) for _ in range(N_A)]
        lin = vf.Lin(range(N_A), a)
        calls = {
            "penalty pow_cond_bin": lambda: vf.pow_cond_bin(lin, -1.0),
            "penalty quad_tovectors": lambda: va.quad_tovectors(qubo, names),
            "penalty quad_todict": lambda: vf.quad_todict(qubo, names),
        }
        out["seconds"] = median_time(calls[case], 3)
    elif case.startswith("integers"):
        args, names = integers(vf)
        qubo = vf.obj_bin(*args)
        calls = {
            "integers obj_bin": lambda: vf.obj_bin(*args),
            "integers quad_tovectors": lambda: va.quad_tovectors(qubo, names),
            "integers quad_todict": lambda: vf.quad_todict(qubo, names),
        }
        out["seconds"] = median_time(calls[case], REPEATS)
    print(json.dumps(out))


CASES = [
    "fromcoo", "square", "add_quad_list", "tovectors",
    "penalty pow_cond_bin", "penalty quad_tovectors", "penalty quad_todict",
    "integers obj_bin", "integers quad_tovectors", "integers quad_todict",
]


def run(build, case):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([build, os.path.dirname(__file__)]))
    done = subprocess.run([sys.executable, __file__, "--child", case], env=env,
                          capture_output=True, text=True, timeout=600, check=True)
    return json.loads(done.stdout)


def main(before, after):
    figures = {case: {"before": [], "after": []} for case in CASES}
    for _ in range(ROUNDS):
        for case in CASES:
            for side, build in (("before", before), ("after", after)):
                figures[case][side].append(run(build, case))

    def median(case, side, key="seconds"):
        return statistics.median(f[key] for f in figures[case][side])

    print(f"median over {ROUNDS} fresh processes per build, after / before:")
    for case in CASES:
        b, a = median(case, "before"), median(case, "after")
        unit, scale = ("us/node", 1e6) if case == "square" else ("ms", 1e3)
        print(f"  {case:<26} before {b * scale:9.3f} {unit}  after {a * scale:9.3f} {unit}"
              f"  ratio {a / b:5.2f}")
    print("targets:")
    report("no case slower than before (largest ratio)",
           max(median(c, "after") / median(c, "before") for c in CASES), 1.05)
    report("quad_fromcoo of 96 000 shuffled entries, ms", median("fromcoo", "after") * 1e3, 3.0)
    report("quad_fromcoo / numpy lexsort of the same arrays",
           median("fromcoo", "after") / median("fromcoo", "after", "baseline"), 1.0)
    report("Lin from range and list, then pow_cond_bin, us a node",
           median("square", "after") * 1e6, 0.35)
    report("add_quad_list on the colouring model, ms", median("add_quad_list", "after") * 1e3, 4.0)
    report("quad_tovectors / dimod to_numpy_vectors, colouring model",
           median("tovectors", "after") / median("tovectors", "after", "baseline"), 2.0)


if __name__ == "__main__":
    if sys.argv[1] == "--child":
        child(sys.argv[2])
    else:
        main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
