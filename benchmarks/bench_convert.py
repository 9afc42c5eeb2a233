"""Converting a list of 10^6 floats into a Lin and reading it back, against
array('f', xs) and array.tolist() measured in the same run."""

import random
from array import array

from common import median_time, report
from veltranefunc import Lin

N = 10**6


def main():
    rng = random.Random(1)
    xs = [rng.uniform(-1e3, 1e3) for _ in range(N)]
    empty = []
    lin = Lin(empty, xs)
    arr = array("f", xs)
    report("Lin([], xs) / array('f', xs)",
           median_time(lambda: Lin(empty, xs)) / median_time(lambda: array("f", xs)), 1.0)
    report("lin.coef_list / array('f', xs).tolist()",
           median_time(lambda: lin.coef_list) / median_time(arr.tolist), 1.2)
    report("Lin(range(N), []) / array('Q', range(N))",
           median_time(lambda: Lin(range(N), empty)) / median_time(lambda: array("Q", range(N))), 1.0)


if __name__ == "__main__":
    main()
