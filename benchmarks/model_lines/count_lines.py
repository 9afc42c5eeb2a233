"""Runs every model of this folder in both its versions (Model, and the
shortest peer: pyqubo or dimod) and prints their non-blank, non-comment
line counts side by side; the counts also go into ../model_layer.json.
Every file builds its model, samples it with dwave.samplers'
SimulatedAnnealingSampler and reads the answers back.

Run: PYTHONPATH=<build dir> python benchmarks/model_lines/count_lines.py
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIGURES = os.path.join(HERE, "..", "model_layer.json")  # the counts join the benchmark's
MODELS = ["karate_maxcut", "lesmis_colouring", "florentine_bisection", "assignment",
          "portfolio", "davis_cover", "scheduling"]


def code_lines(path):
    with open(path) as source:
        return sum(1 for line in source if line.strip() and not line.strip().startswith("#"))


def peer_of(path):
    with open(path) as source:
        text = source.read()
    return "pyqubo" if "import pyqubo" in text else "dimod"


def runs(path):
    child = subprocess.run([sys.executable, path], capture_output=True, text=True, timeout=300)
    if child.returncode:
        print(child.stderr)
    return child.returncode == 0


def main():
    print(f"{'model':22} {'Model':>6} {'peer':>6}  peer    ratio  both run")
    totals = [0, 0]
    table = {}
    ok = True
    for name in MODELS:
        ours, theirs = (os.path.join(HERE, f"{name}_{side}.py") for side in ("model", "peer"))
        counts = code_lines(ours), code_lines(theirs)
        ran = runs(ours) and runs(theirs)
        ok &= ran
        totals = [t + c for t, c in zip(totals, counts)]
        table[name] = {"Model": counts[0], peer_of(theirs): counts[1], "both run": ran}
        print(f"{name:22} {counts[0]:6d} {counts[1]:6d}  {peer_of(theirs):6} "
              f"{counts[0] / counts[1]:6.2f}  {'yes' if ran else 'NO'}")
    print(f"{'all':22} {totals[0]:6d} {totals[1]:6d}  {'':6} {totals[0] / totals[1]:6.2f}")
    try:
        with open(FIGURES) as saved:
            figures = json.load(saved)
    except FileNotFoundError:
        figures = {}
    figures["lines"] = table
    with open(FIGURES, "w") as out:
        json.dump(figures, out, indent=1)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
