"""Squares and products against baselines measured in the same run.

Prints, for n = 2000 terms (about 2e6 entries per triangle):
  pow_lin / numpy.outer(a, a)            target <= 1.0
  pow_cond_bin / numpy.outer(a, a)       target <= 1.0
  pow_lin_parallel / pow_lin             target <= 1.2
  prod_lin (interleaved) / pow_lin       target <= 2.0
and each call's peak RSS growth against the size of its result (one copy of
the result is 1.0), measured in a fresh subprocess per call.

Usage: PYTHONPATH=<build dir> python benchmarks/bench_products.py [--repeats R]
"""

import argparse
import gc
import json
import subprocess
import sys

import numpy as np

import veltranefunc as vf
from common import alternating_medians

N = 2000


def inputs(n=N):
    rng = np.random.default_rng(2000)
    a = rng.uniform(-2.0, 2.0, n).astype(np.float32)
    b = rng.uniform(-2.0, 2.0, n).astype(np.float32)
    lin = vf.Lin(list(range(0, 2 * n, 2)), a.tolist())
    lin_ = vf.Lin(list(range(1, 2 * n, 2)), b.tolist())  # interleaved with lin
    return a, lin, lin_


def available(name):
    return hasattr(vf, name)


def calls():
    a, lin, lin_ = inputs()
    table = {
        "numpy.outer": lambda: np.outer(a, a),
        "pow_lin": lambda: vf.pow_lin(lin),
        "pow_cond_bin": lambda: vf.pow_cond_bin(lin, 0.5),
        "pow_lin_parallel": lambda: vf.pow_lin_parallel(lin),
    }
    if available("prod_lin"):
        table["prod_lin"] = lambda: vf.prod_lin(lin, lin_)
    return table


def result_bytes(quad):
    """Payload of a Quad's vectors: 8 bytes per index, 4 per coefficient."""
    entries = sum(len(row) for row in quad.index_list_list)
    return 8 * len(quad.index_list) + 12 * entries


def peak_rss():
    """The process's peak RSS in bytes (VmHWM)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM")


def peak_growth(name):
    """Run in a subprocess: peak RSS growth of one call over its result size.
    The peak is reset first: a child inherits its parent's ru_maxrss."""
    fn = calls()[name]
    gc.collect()
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")  # resets the peak to the current RSS
    before = peak_rss()
    result = fn()
    after = peak_rss()
    size = result.nbytes if isinstance(result, np.ndarray) else result_bytes(result)
    return {"growth": after - before, "result": size}


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--peak":
        print(json.dumps(peak_growth(sys.argv[2])))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=15)
    args = parser.parse_args()

    table = calls()
    t = alternating_medians(table, args.repeats)
    print(f"n = {N}, median of {args.repeats} repeats")
    for name, seconds in t.items():
        print(f"  {name:18s} {seconds * 1e3:8.2f} ms")

    ratios = [
        ("pow_lin / numpy.outer", "pow_lin", "numpy.outer", 1.0),
        ("pow_cond_bin / numpy.outer", "pow_cond_bin", "numpy.outer", 1.0),
        ("pow_lin_parallel / pow_lin", "pow_lin_parallel", "pow_lin", 1.2),
        ("prod_lin / pow_lin", "prod_lin", "pow_lin", 2.0),
    ]
    print("ratios (target):")
    for label, num, den, target in ratios:
        if num not in t:
            print(f"  {label:28s}    n/a (not built)")
            continue
        ratio = t[num] / t[den]
        verdict = "ok" if ratio <= target else "MISSED"
        print(f"  {label:28s} {ratio:6.2f}  (<= {target})  {verdict}")

    print("peak RSS growth of one call / result size:")
    for name in table:
        out = subprocess.run(
            [sys.executable, __file__, "--peak", name],
            check=True,
            capture_output=True,
            text=True,
        ).stdout
        peak = json.loads(out)
        print(
            f"  {name:18s} {peak['growth'] / 2**20:7.1f} MiB / "
            f"{peak['result'] / 2**20:6.1f} MiB = {peak['growth'] / peak['result']:.2f}"
        )


if __name__ == "__main__":
    main()
