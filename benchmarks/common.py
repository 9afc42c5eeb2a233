"""Timing helpers shared by the benchmark scripts. Every figure is a median
over repeated runs in the same process, and every target is a ratio against
a baseline measured in the same run: these machines are shared and noisy."""

import json
import os
import statistics
import subprocess
import sys
import time


def time_once(call):
    """Seconds for one call; its result is freed after the clock stops."""
    start = time.perf_counter()
    result = call()
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def median_time(call, repeat=7, warmup=True, slow=None):
    """Median seconds of one call over `repeat` runs. With `slow`, stops
    repeating once a run takes longer than that many seconds."""
    if warmup:
        time_once(call)
    runs = []
    for _ in range(repeat):
        runs.append(time_once(call))
        if slow is not None and runs[-1] > slow:
            break
    return statistics.median(runs)


def alternating_medians(calls, repeat):
    """Median seconds of each of several calls (a dict of name: call); the
    calls take turns within every repeat, so drifts in machine load hit
    them alike."""
    runs = {name: [] for name in calls}
    for call in calls.values():
        time_once(call)
    for _ in range(repeat):
        for name, call in calls.items():
            runs[name].append(time_once(call))
    return {name: statistics.median(r) for name, r in runs.items()}


def report(label, ratio, target):
    """Prints one ratio line and whether it is within the target."""
    verdict = "ok" if ratio <= target else "ABOVE TARGET"
    print(f"  {label:<62} {ratio:6.2f}  (target <= {target})  {verdict}")
    return ratio


def integer_objective(n, n_cross, rng):
    """The integer workload's data: a diagonal and a linear coefficient per
    variable, and n_cross distinct upper-triangle cross terms."""
    diagonal = [float(rng.randint(1, 4)) for _ in range(n)]
    linear = [float(-rng.randint(50, 300)) for _ in range(n)]
    pairs = set()
    while len(pairs) < n_cross:
        r, s = rng.sample(range(n), 2)
        pairs.add((min(r, s), max(r, s)))
    cross = {pair: float(rng.choice((-2, -1, 1, 2))) for pair in sorted(pairs)}
    return diagonal, linear, cross


def in_fresh_process(script, *args):
    """Runs `script --child args...` in a new interpreter and returns the
    JSON object that the child prints on its last line."""
    child = subprocess.run([sys.executable, os.path.abspath(script), "--child", *args],
                           capture_output=True, text=True, timeout=3600)
    if child.returncode != 0:
        raise RuntimeError(f"{args} failed:\n{child.stderr}")
    return json.loads(child.stdout.splitlines()[-1])


def target_line(label, ratio, limit):
    """Prints one ratio (ours / theirs) and whether it is at most `limit`;
    returns whether it is."""
    met = ratio <= limit
    print(f"  {label:<72} {ratio:7.3f}  (target <= {limit:.3g})  {'met' if met else 'NOT MET'}")
    return met


# The chart: every benchmark that draws writes its panels to a JSON file
# beside it, {title: {"unit": ..., "roads": {road: seconds}}}, and the chart
# is redrawn from all of them, so that one benchmark's run keeps the
# others' panels.
CHART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "end_to_end.png")
CHART_PANELS = ("end_to_end.json", "models.json")


def save_panels(name, panels):
    with open(os.path.join(os.path.dirname(CHART), name), "w") as out:
        json.dump(panels, out, indent=1)


def draw_chart(path=CHART):
    """One bar chart per panel, ours in blue, on one log scale."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib: not installed, no chart")
        return
    panels = []
    for name in CHART_PANELS:
        try:
            with open(os.path.join(os.path.dirname(path), name)) as saved:
                panels += [(title, p["roads"], p["unit"]) for title, p in json.load(saved).items()]
        except FileNotFoundError:
            pass
    rows = (len(panels) + 1) // 2
    fig, axes = plt.subplots(rows, 2, figsize=(12, 3.0 * rows), squeeze=False)
    axes = axes.ravel()
    for ax in axes[len(panels):]:
        ax.set_visible(False)
    low = min(min(roads.values()) for _, roads, _ in panels) / 2
    high = max(max(roads.values()) for _, roads, _ in panels) * 20
    for ax, (title, roads, unit) in zip(axes, panels):
        names = list(roads)[::-1]
        seconds = [roads[n] for n in names]
        colors = ["tab:blue" if n.startswith("veltranefunc") else "tab:gray" for n in names]
        ax.barh([n.replace("veltranefunc", "ours").replace("ours ", "ours: ") for n in names],
                seconds, color=colors)
        for y, value in enumerate(seconds):
            label = f"{value * 1e3:.3g} ms" if value < 1 else f"{value:.3g} s"
            ax.text(value * 1.15, y, label, va="center", fontsize=8)
        ax.set_xscale("log")
        ax.set_xlim(low, high)  # one scale for every panel
        ax.set_title(title, fontsize=9)
        ax.set_xlabel(f"{unit} (log scale)", fontsize=8)
        ax.tick_params(labelsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    print(f"chart: {path}")
