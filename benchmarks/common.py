"""Timing helpers shared by the benchmark scripts."""

import statistics
import time


def median_time(call, repeat=7, number=1):
    """Median wall time of `number` calls, over `repeat` runs, in seconds."""
    call()  # warm-up
    runs = []
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(number):
            call()
        runs.append((time.perf_counter() - start) / number)
    return statistics.median(runs)


def report(label, ours, baseline, target):
    """Prints one ratio line: ours / baseline, and whether the target holds."""
    ratio = ours / baseline
    verdict = "ok" if ratio <= target else "ABOVE TARGET"
    print(f"{label:<58} {ours * 1e3:9.2f} ms {baseline * 1e3:9.2f} ms  ratio {ratio:5.2f}  (target <= {target}) {verdict}")
    return ratio
