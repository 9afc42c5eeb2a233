"""The exports with one memory check per call instead of two: quad_tocoo,
quad_tovectors, quad_todict and Quad.todense on forms just above the size
at which the budget reads the system's figures (16 MiB of need), one build
against another. A measurement to read, with no target: the second check
cost one reading of the memory figures, tens of microseconds.

The two builds run in fresh child processes that take turns, round after
round, so drifts in machine load hit them alike; each child reports the
median of its own repeats, and the ratio is of the medians of the rounds.

Run: python benchmarks/bench_export_checks.py BEFORE_BUILD_DIR AFTER_BUILD_DIR
"""

import json
import os
import pathlib
import statistics
import subprocess
import sys

ROUNDS = 7

CHILD = """
import json, sys
sys.path.insert(0, sys.argv[1])
from common import median_time
import veltranefunc as vf
import veltranefunc_arrays as vfa

# A chain of 300 000 entries over distinct names: the exports' need is
# about 20 MiB; 1450 rows make todense's 8 MiB of floats and 70 MB of lists.
n = 150_000
quad = vf.Quad(range(n), [[i, i + 1] for i in range(n)], [[1.0, 2.0]] * n)
names = [[0, i] for i in range(n + 1)]
dense = vf.Quad(range(1450), [[i] for i in range(1450)], [[1.0]] * 1450)
calls = {
    "quad_tocoo": lambda: vfa.quad_tocoo(quad, names),
    "quad_tovectors": lambda: vfa.quad_tovectors(quad, names),
    "quad_todict": lambda: vf.quad_todict(quad, names),
    "Quad.todense": lambda: dense.todense(),
}
print(json.dumps({name: median_time(call, repeat=5) for name, call in calls.items()}))
"""


def run(build):
    env = dict(os.environ, PYTHONPATH=build)
    here = str(pathlib.Path(__file__).resolve().parent)
    done = subprocess.run([sys.executable, "-c", CHILD, here], env=env, capture_output=True,
                          text=True, check=True)
    return json.loads(done.stdout)


def main(before, after):
    rounds = {"before": [], "after": []}
    for _ in range(ROUNDS):
        rounds["before"].append(run(before))
        rounds["after"].append(run(after))
    print(f"{'export':<16} {'before ms':>10} {'after ms':>10} {'after/before':>13}")
    for name in rounds["before"][0]:
        b = statistics.median(r[name] for r in rounds["before"])
        a = statistics.median(r[name] for r in rounds["after"])
        print(f"{name:<16} {b * 1e3:10.2f} {a * 1e3:10.2f} {a / b:13.3f}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
