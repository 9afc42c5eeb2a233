"""The Model layer (veltranefunc_arrays.Model) against the roads a user of
dimod, pyqubo or Amplify takes to the same penalised model; the models and
roads are in model_cases.py.

Workloads: graph colouring (K = 4, COLOURING nodes, 1.5 n edges) with integer
and with string labels, TSP, the knapsack of bench_models.py, max-cut on a
random graph, and a print-shop schedule with integer counts, capacity and
contract rows (examples/scheduling.py grown to many jobs).

1. Build to a model a sampler takes: every road in a fresh process, the
   roads taking turns over ROUNDS rounds, each figure the median over rounds
   of a process's median (a road slower than ONCE seconds in the first
   round is not run again; pyqubo's knapsack, about a minute and 10 GB in
   bench_models.py, is left out). Amplify's road ends at its own
   unconstrained polynomial. Targets: Model / dimod numpy at most 0.8 with
   integer labels, and at most 0.5 (dimod at least 2x slower) with both
   carrying string labels.
2. Our own stages: Model.to_vectors (on a built model, and building
   included) against dimod's from_numpy_vectors on the same vectors.
3. Model.energies of 1000 random samples against dimod's bqm.energies.
4. Model.decode of 1000 sampler reads of the schedule (rows broken in most)
   against pyqubo's decode_sampleset of its own model's reads, per read
   (pyqubo takes about 0.1 s a read, so it decodes PYQUBO_READS only); the
   violations (the model's Block.violations) against scipy's A @ X.T over
   the same rows.
5. save / Model.load: the same model back, and the file's size against the
   bytes of the model's arrays (string labels counted as their UTF-8 text).

2 to 5 each run in a fresh process, the two sides taking turns.
The figures go to benchmarks/model_layer.json.

Run: PYTHONPATH=<build dir> python benchmarks/bench_model_layer.py [--quick]
(--quick: one round, smaller models, no pyqubo on colouring, TSP or knapsack,
no CQM on colouring)
"""

import json
import os
import statistics
import sys
import tempfile

import numpy as np

from common import alternating_medians, in_fresh_process, median_time, target_line
import model_cases as mc

REPEATS = 5
COMPARE_REPEATS = 3  # 1000 samples of the colouring take seconds a call
ROUNDS = 3
SLOW = 2.0
ONCE = 20.0
SAMPLES = 1000
PYQUBO_READS = {False: 50, True: 10}
SIZES = {  # workload: (model, data arguments), full and quick
    "colouring 16000": ("colouring", (16000,)),
    "colouring 16000 strings": ("colouring", (16000, True)),
    "tsp 100": ("tsp", (100,)),
    "tsp 40": ("tsp", (40,)),
    "knapsack": ("knapsack", (mc.bm.KNAPSACK_ITEMS, mc.bm.KNAPSACK_ROWS)),
    "maxcut 5000": ("maxcut", (5000,)),
    "schedule": ("schedule", (200, 20, 10)),
}
QUICK_SIZES = {
    "colouring 16000": ("colouring", (4000,)),
    "colouring 16000 strings": ("colouring", (4000, True)),
    "tsp 100": ("tsp", (40,)),
    "tsp 40": ("tsp", (20,)),
    "knapsack": ("knapsack", (300, 10)),
    "maxcut 5000": ("maxcut", (1000,)),
    "schedule": ("schedule", (60, 6, 3)),
}
MAKERS = {"colouring": mc.colouring_data, "tsp": mc.tsp_data, "knapsack": mc.knapsack_data,
          "maxcut": mc.maxcut_data, "schedule": mc.schedule_data}
BUILD_WORKLOADS = ["colouring 16000", "colouring 16000 strings", "tsp 100", "knapsack",
                   "maxcut 5000", "schedule"]
NO_LABELS = ("pyqubo", "amplify")  # roads with no string-labelled version here
# pyqubo's knapsack takes about a minute and 10 GB (see bench_models.py):
# left out. --quick also leaves out the roads that take tens of seconds
# even at its sizes.
SKIPS = {("knapsack", "pyqubo")}
QUICK_SKIPS = SKIPS | {("colouring", "pyqubo"), ("colouring", "dimod cqm"), ("tsp", "pyqubo")}


def workload(name, quick):
    kind, args = (QUICK_SIZES if quick else SIZES)[name]
    label = f"{kind} {'x'.join(map(str, args))}".replace("xTrue", ", string labels")
    return kind, MAKERS[kind](*args), label


def roads_of(name, quick=False):
    kind = SIZES[name][0]
    roads = {r: f for r, f in mc.available(mc.ROADS[kind]).items()
             if (kind, r) not in (QUICK_SKIPS if quick else SKIPS)}
    if name.endswith("strings"):
        roads = {r: f for r, f in roads.items() if r not in NO_LABELS}
    return roads


# children ----------------------------------------------------------------------

def child_road(name, road, quick):
    _, data, _ = workload(name, quick == "1")
    call = roads_of(name)[road]
    return {"seconds": median_time(lambda: call(data), repeat=REPEATS, warmup=False, slow=SLOW)}


def child_stages(name, quick):
    """to_vectors against from_numpy_vectors on the vectors it gives."""
    kind, data, _ = workload(name, quick == "1")
    build = mc.BUILDERS[kind]
    model = build(data)
    linear, rows, cols, coefs, offset = model.to_vectors()
    import dimod
    return alternating_medians({
        "to_vectors": lambda: model.to_vectors(),
        "build + to_vectors": lambda: build(data).to_vectors(),
        "from_numpy_vectors": lambda: dimod.BinaryQuadraticModel.from_numpy_vectors(
            linear, (rows, cols, coefs), offset, "BINARY"),
    }, COMPARE_REPEATS)


def child_energies(name, quick):
    kind, data, _ = workload(name, quick == "1")
    model = mc.BUILDERS[kind](data)
    bqm = model.to_bqm()
    samples = np.random.default_rng(1).integers(0, 2, (SAMPLES, model.num_digits), dtype=np.int8)
    order = list(range(model.num_digits))
    ours, theirs = model.energies(samples), bqm.energies((samples, order))
    assert np.allclose(ours, theirs, rtol=1e-6, atol=1e-6 * np.abs(theirs).max()), \
        float(np.abs(ours - theirs).max())
    return alternating_medians({"Model.energies": lambda: model.energies(samples),
                                "bqm.energies": lambda: bqm.energies((samples, order))},
                               COMPARE_REPEATS)


def sample(bqm, seed):
    """Quick, rough reads: most break a row or two."""
    from dwave.samplers import SimulatedAnnealingSampler
    return SimulatedAnnealingSampler().sample(bqm, num_reads=SAMPLES, num_sweeps=20, seed=seed)


def child_decode(name, quick):
    """Ours on SAMPLES reads, taking turns with the violations and scipy;
    pyqubo's decode_sampleset (about 0.1 s a read) on its first
    PYQUBO_READS reads only, compared per read."""
    import scipy.sparse
    _, data, _ = workload(name, quick == "1")
    model = mc.model_schedule(data)
    ours = sample(model.to_bqm(), 1)
    decoded = model.decode(ours)
    compiled = mc.pyqubo_schedule_model(data)
    reads = PYQUBO_READS[quick == "1"]
    theirs = sample(compiled.to_bqm(), 1).slice(reads)
    read = compiled.decode_sampleset(theirs)
    # The violations: our blocks' rows over the decoded values, and scipy's
    # A @ X.T over the same rows.
    values = np.ascontiguousarray(decoded.values, dtype=np.float64)
    blocks = model._blocks  # the rows as the model holds them
    matrices = [scipy.sparse.csr_matrix((b.rows.coefs.astype(float), b.rows.indices,
                                         b.rows.indptr), shape=(len(b.rows), model.num_variables))
                for b in blocks.values()]
    for block, matrix in zip(blocks.values(), matrices):
        sums = (matrix @ values.T).T
        expected = np.maximum(block.lower - sums, 0) + np.maximum(sums - block.upper, 0)
        assert np.allclose(block.violations(values), expected)
    times = alternating_medians({
        "Model.decode": lambda: model.decode(ours),
        "violations": lambda: [b.violations(values) for b in blocks.values()],
        "scipy A @ X.T": lambda: [m @ values.T for m in matrices]}, COMPARE_REPEATS)
    times["pyqubo decode_sampleset"] = median_time(
        lambda: compiled.decode_sampleset(theirs), repeat=3, warmup=False, slow=SLOW)
    times["reads: ours, pyqubo"] = [SAMPLES, reads]
    times["broken reads: ours, pyqubo"] = [
        int((~decoded.feasible).sum()), sum(bool(d.constraints(only_broken=True)) for d in read)]
    return times


def array_bytes(state):
    if isinstance(state, np.ndarray):
        return state.nbytes
    if isinstance(state, dict):
        return sum(map(array_bytes, state.values()))
    if isinstance(state, (list, tuple)):
        return sum(map(array_bytes, state))
    return 0


def child_save(name, quick):
    kind, data, _ = workload(name, quick == "1")
    model = mc.BUILDERS[kind](data)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "model.npz")
        times = alternating_medians({"save": lambda: model.save(path),
                                     "load": lambda: type(model).load(path)},
                                    COMPARE_REPEATS)
        size = os.path.getsize(path)
        same = type(model).load(path) == model
    state = model._state()  # the arrays the model keeps
    # String labels are no array: count them as their UTF-8 text, the least
    # a file can hold them in.
    labels = sum(len(label.encode()) for label in (state["labels"] or [])
                 if isinstance(label, str))
    return {**times, "equal": same, "file bytes": size,
            "array bytes": array_bytes(state) + labels}


CHILDREN = {"road": child_road, "stages": child_stages, "energies": child_energies,
            "decode": child_decode, "save": child_save}


# the checks --------------------------------------------------------------------------

def check_roads():
    """At a small size, each equality model's roads give the same energies
    as the Model road at random points."""
    rng = np.random.default_rng(3)
    for kind, data in (("colouring", mc.colouring_data(50)), ("tsp", mc.tsp_data(7)),
                       ("maxcut", mc.maxcut_data(40))):
        ours = mc.ROADS[kind]["model"](data)
        points = rng.integers(0, 2, (20, ours.num_variables))
        expected = ours.energies((points, range(ours.num_variables)))
        for road in ("dimod numpy", "dimod cqm", "pyqubo"):
            if road not in mc.available(mc.ROADS[kind]):
                continue
            bqm = mc.ROADS[kind][road](data)
            labels = [f"x[{j}]" for j in range(ours.num_variables)] if road == "pyqubo" \
                else list(range(ours.num_variables))
            assert np.allclose(bqm.energies((points, labels)), expected), (kind, road)
    data = mc.colouring_data(50, True)
    ours, theirs = mc.model_colouring(data), mc.dimod_colouring(data)
    points = rng.integers(0, 2, (20, ours.num_variables))
    assert np.allclose(ours.to_bqm(labels=True).energies((points, data["labels"])),
                       theirs.energies((points, data["labels"])))


# the parent ---------------------------------------------------------------------------

def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--child":
        print(json.dumps(CHILDREN[sys.argv[2]](*sys.argv[3:])))
        return 0
    quick = "--quick" in sys.argv
    flag = "1" if quick else "0"
    check_roads()
    print("the equality models' roads agree with the Model road at random points")
    results = {"quick": quick, "build": {}, "stages": {}, "energies": {}, "decode": {},
               "save": {}}

    runs = {w: {road: [] for road in roads_of(w, quick)} for w in BUILD_WORKLOADS}
    for _ in range(1 if quick else ROUNDS):
        for w in BUILD_WORKLOADS:
            for road in runs[w]:
                if runs[w][road] and runs[w][road][0] > ONCE:
                    continue
                runs[w][road].append(in_fresh_process(__file__, "road", w, road, flag)["seconds"])
    print("1. build to a sampler's model (Amplify: to its own polynomial), seconds")
    for w, roads in runs.items():
        times = {road: statistics.median(s) for road, s in roads.items()}
        results["build"][w] = {"size": workload(w, quick)[2], "seconds": times}
        print(f"  {workload(w, quick)[2]}")
        for road, seconds in times.items():
            print(f"    {road:12} {seconds * 1e3:10.1f} ms  {seconds / times['model']:8.2f}x model")

    for w in ("tsp 100", "colouring 16000"):
        results["stages"][w] = in_fresh_process(__file__, "stages", w, flag)
    for w in ("tsp 40", "colouring 16000"):
        results["energies"][w] = in_fresh_process(__file__, "energies", w, flag)
    results["decode"]["schedule"] = in_fresh_process(__file__, "decode", "schedule", flag)
    for w in BUILD_WORKLOADS:
        results["save"][w] = in_fresh_process(__file__, "save", w, flag)
    for part, number in (("stages", 2), ("energies", 3), ("decode", 4)):
        print(f"{number}. {part}, taking turns in one process")
        for w, times in results[part].items():
            print(f"  {workload(w, quick)[2]}: " + ", ".join(
                f"{k} {v * 1e3:.2f} ms" if isinstance(v, float) else f"{k} {v}"
                for k, v in times.items()))
    print("5. save / load")
    for w, s in results["save"].items():
        print(f"  {workload(w, quick)[2]:28} equal {s['equal']}, file {s['file bytes']} B, "
              f"arrays {s['array bytes']} B, save {s['save'] * 1e3:.1f} ms, "
              f"load {s['load'] * 1e3:.1f} ms")

    print("targets (a ratio below the limit is met)")
    verdicts = []

    def target(label, ratio, limit, w=None):
        verdicts.append(target_line(label, ratio, limit))
        results.setdefault("targets", {})[label] = {"ratio": ratio, "limit": limit}

    build = {w: r["seconds"] for w, r in results["build"].items()}
    for w in ("colouring 16000", "tsp 100", "knapsack"):
        target(f"{workload(w, quick)[2]}: Model / dimod numpy", build[w]["model"] /
               build[w]["dimod numpy"], 0.8)
    s = build["colouring 16000 strings"]
    target(f"{workload('colouring 16000 strings', quick)[2]}: Model / dimod numpy (labels)",
           s["model"] / s["dimod numpy"], 0.5)
    for w, t in results["stages"].items():
        target(f"{workload(w, quick)[2]}: to_vectors / from_numpy_vectors",
               t["to_vectors"] / t["from_numpy_vectors"], 0.25)
        target(f"{workload(w, quick)[2]}: build + to_vectors / from_numpy_vectors",
               t["build + to_vectors"] / t["from_numpy_vectors"], 0.25)
    for w, t in results["energies"].items():
        target(f"{workload(w, quick)[2]}: Model.energies / bqm.energies ({SAMPLES} samples)",
               t["Model.energies"] / t["bqm.energies"], 1.0)
    d = results["decode"]["schedule"]
    ours_reads, their_reads = d["reads: ours, pyqubo"]
    target("schedule: Model.decode / pyqubo decode_sampleset, per read",
           (d["Model.decode"] / ours_reads) / (d["pyqubo decode_sampleset"] / their_reads), 0.01)
    target("schedule: violations / scipy A @ X.T", d["violations"] / d["scipy A @ X.T"], 2.0)
    for w, s in results["save"].items():
        target(f"{workload(w, quick)[2]}: save file / array bytes",
               s["file bytes"] / s["array bytes"], 1.2)
        verdicts.append(bool(s["equal"]))
    print(f"targets met: {sum(verdicts)} of {len(verdicts)} (save/load equal counted)")
    if not quick:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "model_layer.json")
        if os.path.exists(path):  # keep model_lines/count_lines.py's counts
            with open(path) as saved:
                results["lines"] = json.load(saved).get("lines", {})
        with open(path, "w") as out:
            json.dump(results, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
