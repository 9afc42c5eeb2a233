"""Shared by the constraint tests: rows as compressed sparse rows, forms
compared by their bits, forms evaluated at an assignment."""

import math
import subprocess
import sys
import textwrap
import os
from fractions import Fraction

from helpers import bits


def csr(rows):
    """(indptr, indices, coefs) of rows given as lists of (index, coef)."""
    indptr, indices, coefs = [0], [], []
    for row in rows:
        for index, coef in row:
            indices.append(index)
            coefs.append(coef)
        indptr.append(len(indices))
    return indptr, indices, coefs


def coef_bits(c):
    # Which NaN an operation on NaNs gives is the hardware's choice; every
    # other value, -0.0 included, is compared by its bits.
    return "nan" if math.isnan(c) else bits(c)


def form_bits(quad):
    return (quad.index_list, quad.index_list_list,
            [[coef_bits(c) for c in row] for row in quad.coef_list_list])


def energy(quad, ones):
    """The form's exact value with the binary variables in `ones` set to 1."""
    total = Fraction(0)
    for row, cols, coefs in zip(quad.index_list, quad.index_list_list, quad.coef_list_list):
        if row in ones:
            total += sum(Fraction(c) for col, c in zip(cols, coefs) if col in ones)
    return total


CHILD = """
import os, resource
import numpy as np
import veltranefunc_arrays as va

def mapped():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")

{setup}
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (mapped() + {margin}, hard))
try:
    result = {call}
except MemoryError as error:
    print("MemoryError:", error)
else:
    print("built")
"""


def run_limited(setup, call, margin):
    """What `call` gives in a child process whose address space is what it
    has mapped after `setup`, plus `margin` bytes."""
    script = CHILD.format(setup=textwrap.dedent(setup), call=call, margin=margin)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()
