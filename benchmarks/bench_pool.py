"""The parallel operations on two builds: this one's pool against another
build's (say, the last one with the previous pool), the import of both
modules, and the first parallel call of a process (which starts the pool:
compare it with the same call's steady time in the table).

Every round starts a fresh interpreter per build, alternating which goes
first, and each child reports the median of its own repeats; the figures
are medians over rounds. Target: every operation within 1.1x of the other
build's time.

Usage: python benchmarks/bench_pool.py NEW_BUILD OLD_BUILD [--rounds R]
       (each BUILD a folder holding both modules, as PYTHONPATH would take it)
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def child(repeat):
    import numpy as np

    small = np.random.default_rng(4).integers(0, 2, (4000, 500), np.int8)
    small_names = [[v, d] for v in range(50) for d in range(10)]
    small_labels = [tuple(name) for name in small_names]
    started = time.perf_counter()
    import veltranefunc as vf
    import veltranefunc_arrays as va
    imported = time.perf_counter()
    small_layout = va.layout_bin([0] * 50, [1023] * 50)
    first = time.perf_counter()
    va.decode_bin(small, small_labels, small_names, *small_layout)  # starts the pool
    first_done = time.perf_counter()

    sys.path.insert(0, HERE)
    from common import median_time

    xs = [float(k % 1000) * 0.5 for k in range(2_000_000)]

    rows = [xs[k * 1000:(k + 1) * 1000] for k in range(2000)]
    n = 1500
    lin = vf.Lin(range(n), [float(k % 7 + 1) for k in range(n)])
    square = vf.pow_lin(lin)
    other = vf.pow_lin(vf.Lin(range(0, 2 * n, 2), [1.0] * n))
    names = [[k, 0] for k in range(2 * n)]
    variables, digits, samples = 1000, 21, 1000
    layout = va.layout_bin([0] * variables, [(1 << digits) - 1] * variables)
    bin_names = [[v, d] for v in range(variables) for d in range(digits)]
    labels = [tuple(name) for name in bin_names]
    matrix = np.random.default_rng(3).integers(0, 2, (samples, variables * digits), np.int8)

    calls = {
        "times_coef_list (2 M)": lambda: vf.times_coef_list(3.0, xs),
        "times_coef_list_list (2000 x 1000)": lambda: vf.times_coef_list_list(3.0, rows),
        "add_quad scaling (1500-term squares)": lambda: vf.add_quad(square, other, 3.0, -2.0),
        "pow_lin_parallel (1500 terms)": lambda: vf.pow_lin_parallel(lin),
        "quad_tocoo (1.1 M entries)": lambda: va.quad_tocoo(square, names),
        "quad_tovectors (1.1 M entries)": lambda: va.quad_tovectors(square, names),
        "decode_bin (1000 x 21000)": lambda: va.decode_bin(matrix, labels, bin_names, *layout),
        "decode_bin (4000 x 500)": lambda: va.decode_bin(small, small_labels, small_names,
                                                         *small_layout),
    }
    figures = {name: median_time(call, repeat=repeat) for name, call in calls.items()}
    figures["import of both modules"] = imported - started
    figures["first parallel call: decode_bin (4000 x 500)"] = first_done - first
    print(json.dumps(figures))


def run_child(build, repeat):
    env = dict(os.environ, PYTHONPATH=build)
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", str(repeat)],
                         env=env, capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("new")
    parser.add_argument("old")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    runs = {"new": [], "old": []}
    for round_number in range(args.rounds):
        order = ("new", "old") if round_number % 2 == 0 else ("old", "new")
        for side in order:
            runs[side].append(run_child(getattr(args, side), args.repeat))
    print(f"new pool ({args.new}) against old ({args.old}), medians of {args.rounds} rounds")
    for name in runs["new"][0]:
        new = statistics.median(r[name] for r in runs["new"])
        old = statistics.median(r[name] for r in runs["old"])
        ratio = new / old
        timed = not name.startswith(("import", "first"))
        verdict = ("ok" if ratio <= 1.1 else "ABOVE TARGET") if timed else "(no target)"
        print(f"  {name:<46} new {new * 1e3:8.2f} ms  old {old * 1e3:8.2f} ms  "
              f"ratio {ratio:5.2f}  {verdict}")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--child":
        child(int(sys.argv[2]))
    else:
        main()
