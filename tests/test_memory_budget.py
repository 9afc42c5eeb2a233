"""Results too large for the memory the process can get: every such call
ends at once with MemoryError naming the function and both sizes, before it
has allocated its result, and leaves its arguments as they were.

Each case runs in a child process whose address space is limited to what it
has mapped plus a margin, so that no case can fill the machine and none
depends on its size. The inputs are built before the limit is set."""

import os
import re
import subprocess
import sys

import pytest

import veltranefunc as vf
from helpers import needs_address_limit

pytestmark = [
    needs_address_limit,
    pytest.mark.skipif(
        bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
        reason="the sanitizers reserve terabytes of address space",
    ),
]

MiB = 1 << 20
GiB = 1 << 30

CHILD = """
import os, resource, sys
sys.path.insert(0, {path!r})
import veltranefunc as vf

def mapped():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")

def fingerprint(value):
    if isinstance(value, vf.Lin):
        return hash((tuple(value.index_list), tuple(value.coef_list)))
    if isinstance(value, vf.Quad):
        return hash((tuple(value.index_list), tuple(map(tuple, value.index_list_list)),
                     tuple(map(tuple, value.coef_list_list))))
    return hash(repr(value))

{setup}
arguments = ({arguments},)
before = [fingerprint(a) for a in arguments]
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (mapped() + {margin}, hard))
try:
    {call}
except BaseException as error:  # NativeFailure derives from BaseException
    outcome = type(error).__name__ + ": " + str(error)
else:
    outcome = "no error"
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
print(outcome)
print("unchanged" if [fingerprint(a) for a in arguments] == before else "changed")
"""

SQUARE_INPUT = "n = 200_000; lin = vf.Lin(range(n), [0.5] * n)"
# About three million entries, ascending (the export skips its sort).
FORM_INPUT = "qubo = vf.pow_lin(vf.Lin(range(2500), [0.5] * 2500))"


def dense_input(n):
    return f"quad = vf.Quad(range({n}), [[]] * {n}, [[]] * {n})"


CASES = [
    # name, setup, arguments, call, margin
    ("pow_lin", SQUARE_INPUT, "lin", "vf.pow_lin(lin)", GiB),
    ("pow_cond_bin", SQUARE_INPUT, "lin", "vf.pow_cond_bin(lin, 0.5)", GiB),
    ("pow_lin_parallel", SQUARE_INPUT, "lin", "vf.pow_lin_parallel(lin)", GiB),
    (
        "prod_lin",
        "lin = vf.Lin(range(0, 400_000, 2), [0.5] * 200_000); "
        "lin_ = vf.Lin(range(1, 400_000, 2), [2.0] * 200_000)",
        "lin, lin_",
        "vf.prod_lin(lin, lin_)",
        GiB,
    ),
    (
        # one variable of 40 000 digits squared: 8e8 digit pairs
        "obj_bin",
        "quad = vf.Quad([0], [[0]], [[1.0]]); lin = vf.Lin([1], [2.0]); "
        "binindptr = [0, 40_000]; A = [[1.0] * 40_000, [1.0]]; ranges = [[0.0, 1.0]] * 2",
        "quad, lin, binindptr, A, ranges",
        "vf.obj_bin(quad, lin, binindptr, A, ranges)",
        GiB,
    ),
    (
        "quad_todict",
        FORM_INPUT + "; names = [[v, 0] for v in range(2500)]",
        "qubo, names",
        "vf.quad_todict(qubo, names)",
        256 * MiB,
    ),
    # the zeroed matrix would fit; its 9e8 Python floats would not
    ("todense", dense_input(30_000), "quad", "quad.todense()", GiB),
    # 4e10 bytes of matrix alone
    ("todense", dense_input(100_000), "quad", "quad.todense()", GiB),
    ("Quad.index_list_list", FORM_INPUT, "qubo", "qubo.index_list_list", 64 * MiB),
    ("Quad.coef_list_list", FORM_INPUT, "qubo", "qubo.coef_list_list", 64 * MiB),
    (
        # 2e6 variables of 63 digits: 1.3e8 weights as Python floats
        "layout_bin",
        "import veltranefunc_arrays as va; lower = [0] * 2_000_000; upper = [2 ** 62] * 2_000_000",
        "lower, upper",
        "va.layout_bin(lower, upper)",
        GiB,
    ),
    (
        # 1e7 samples (one zero, repeated by a zero stride) of 1000 variables:
        # 8e10 bytes of doubles
        "decode_bin",
        "import numpy as np; import veltranefunc_arrays as va; "
        "samples = np.broadcast_to(np.zeros((1, 1), np.int8), (10_000_000, 1)); "
        "labels = [(0, 0)]; names = [[0, 0]]; binindptr = [0] * 1000; A = [[1.0]] * 1000; "
        "ranges = [[0.0]] * 1000",
        "labels, names, binindptr, A, ranges",
        "va.decode_bin(samples, labels, names, binindptr, A, ranges)",
        GiB,
    ),
]

SHORTFALL = re.compile(
    r"MemoryError: (?P<name>[\w.]+): the result needs (?P<needed>\d+) bytes \([\d.]+ [GM]iB\), "
    r"but (?P<available>\d+) bytes \([\d.]+ [GM]iB\) are available"
)


def run_child(setup, arguments, call, margin):
    script = CHILD.format(
        path=os.path.dirname(vf.__file__), setup=setup, arguments=arguments, call=call,
        margin=margin,
    )
    done = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=120
    )
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


@pytest.mark.parametrize(
    "name, setup, arguments, call, margin", CASES, ids=[f"{c[0]}-{c[2]}" for c in CASES]
)
def test_result_beyond_the_budget_is_a_memory_error(name, setup, arguments, call, margin):
    outcome, arguments_after = run_child(setup, arguments, call, margin)
    shortfall = SHORTFALL.fullmatch(outcome)
    assert shortfall, outcome
    assert shortfall["name"] == name
    assert int(shortfall["needed"]) > int(shortfall["available"])
    # the figure is the headroom under the limit, not the machine's memory
    # (give or take what the interpreter mapped or unmapped since)
    assert int(shortfall["available"]) <= margin + 64 * MiB
    assert arguments_after == "unchanged"


def test_result_within_the_budget_is_built():
    # The same limit, and a square that fits under it.
    outcome, arguments_after = run_child(
        "lin = vf.Lin(range(2000), [0.5] * 2000)", "lin", "vf.pow_lin(lin)", 256 * MiB
    )
    assert (outcome, arguments_after) == ("no error", "unchanged")


@pytest.mark.parametrize(
    "binindptr, lin, failure",
    [
        # no binary index for variable 0: the walk fails at its first step
        ("[]", "vf.Lin([], [])", "index out of bounds: the len is 0 but the index is 0"),
        # a lin entry without its coefficient
        ("[0]", "vf.Lin([0], [])", "index out of bounds: the len is 0 but the index is 0"),
    ],
)
def test_expansion_out_of_form_fails_as_without_a_budget(binindptr, lin, failure):
    # 10^5 digits squared would be far beyond the limit; the sizing pass
    # stops at what the walk fails on and leaves the failure to it.
    outcome, arguments_after = run_child(
        f"quad = vf.Quad([0], [[0]], [[1.0]]); lin = {lin}; binindptr = {binindptr}; "
        "A = [[1.0] * 100_000]; ranges = [[0.0, 1.0]]",
        "quad, lin, binindptr, A, ranges",
        "vf.obj_bin(quad, lin, binindptr, A, ranges)",
        GiB,
    )
    assert (outcome, arguments_after) == ("NativeFailure: " + failure, "unchanged")


# What a call states it needs against what it really holds at its peak: the
# need is read from the shortfall under a tight limit, then the limit is
# lifted, the process's peak resident size reset, and the call made again.
MEASURE_CHILD = """
import ctypes, os, re, resource, sys
sys.path.insert(0, {path!r})
import veltranefunc as vf

def statm(field):
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[field]) * os.sysconf("SC_PAGE_SIZE")

def peak_resident():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024

{setup}
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (statm(0) + 4 * {MiB}, hard))
try:
    {call}
except MemoryError as error:
    need = int(re.search(r"needs (\\d+) bytes", str(error))[1])
else:
    need = None
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
# What the setup freed stays resident in the allocator's heap, and the call
# would reuse it without raising the peak: hand it back first.
ctypes.CDLL(None).malloc_trim(0)
with open("/proc/self/clear_refs", "w") as clear:
    clear.write("5")  # the peak starts again from here
before = statm(1)
result = {call}
print(need, peak_resident() - before)
"""

SQUARE_1500 = "qubo = vf.pow_lin(vf.Lin(range(1000, 2500), [0.5] * 1500))"
NAMED_2000 = (
    "qubo = vf.pow_lin(vf.Lin(range(2000), [0.5] * 2000)); names = [[v, 0] for v in range(2000)]"
)
REVERSED_2000 = NAMED_2000 + (
    "; qubo = vf.Quad(qubo.index_list, [r[::-1] for r in qubo.index_list_list], "
    "[r[::-1] for r in qubo.coef_list_list])"
)
# Names that descend as binary indices ascend: rows out of order, and every
# row's keys out of order.
NAMES_DOWN_2000 = (
    "qubo = vf.pow_lin(vf.Lin(range(2000), [0.5] * 2000)); "
    "names = [[1999 - v, 0] for v in range(2000)]"
)
# 1 400 301 entries: the dict's table has just doubled, so its peak is at
# that doubling, with both tables held; once as the square makes it, once
# built again from Python lists.
NAMED_1673 = (
    "qubo = vf.pow_lin(vf.Lin(range(1673), [0.5] * 1673)); names = [[v, 0] for v in range(1673)]"
)
FROM_LISTS_1673 = NAMED_1673 + (
    "; qubo = vf.Quad(qubo.index_list, [r[:] for r in qubo.index_list_list], "
    "[r[:] for r in qubo.coef_list_list])"
)
ARRAYS = "; import veltranefunc_arrays as va"
# How far above the measured peak a need may be: exact ones within 15%;
# bounds by what they were measured at, on inputs that reach them (distinct
# keys, every name used).
EXACT = 1.15


@pytest.mark.parametrize(
    "setup, call, most",
    [
        # columns from 1000 up: ints of one digit, each made anew
        (SQUARE_1500, "qubo.index_list_list", EXACT),
        (SQUARE_1500, "qubo.coef_list_list", EXACT),
        # the interpreter's shared small ints: nothing made but the list
        ("lin = vf.Lin([7] * 3_000_000, [0.5] * 3_000_000)", "lin.index_list", EXACT),
        # two digits, and three
        ("lin = vf.Lin(range(2**40, 2**40 + 600_000), [0.5] * 600_000)", "lin.index_list", EXACT),
        ("lin = vf.Lin(range(2**62, 2**62 + 400_000), [0.5] * 400_000)", "lin.index_list", EXACT),
        ("lin = vf.Lin(range(2000), [0.5] * 2000)", "vf.pow_lin(lin)", EXACT),
        # the pool started first: its threads' stacks are address space too
        (NAMED_2000 + "; vf.times_quad(2.0, vf.pow_lin(vf.Lin(range(300), [1.0] * 300)))",
         "vf.times_quad(2.0, qubo)", EXACT),
        (SQUARE_1500, "vf.add_quad(qubo, qubo, 1.0, 2.0)", None),
        ("quad = vf.Quad(range(1200), [[]] * 1200, [[]] * 1200)", "quad.todense()", None),
        # the dict's tables counted as they grow with the items, and the
        # objects an eighth over for the small-object allocator's own
        # (about 1.08 measured on forms the module made, 1.02 to 1.04 on
        # forms built from Python lists, which leave its pools partly used)
        (NAMED_2000, "vf.quad_todict(qubo, names)", 1.10),
        (REVERSED_2000, "vf.quad_todict(qubo, names)", 1.10),
        (NAMES_DOWN_2000, "vf.quad_todict(qubo, names)", 1.10),
        (NAMED_1673, "vf.quad_todict(qubo, names)", 1.10),
        (FROM_LISTS_1673, "vf.quad_todict(qubo, names)", 1.10),
        # arrays: the keys and coefficients, and the sort of one row's run
        # only when it runs (about 1.00)
        (NAMED_2000 + ARRAYS, "va.quad_tocoo(qubo, names)", 1.05),
        (REVERSED_2000 + ARRAYS, "va.quad_tocoo(qubo, names)", 1.05),
        (NAMES_DOWN_2000 + ARRAYS, "va.quad_tocoo(qubo, names)", 1.05),
        (NAMED_2000 + ARRAYS, "va.quad_tovectors(qubo, names)", 1.05),
        (REVERSED_2000 + ARRAYS, "va.quad_tovectors(qubo, names)", 1.05),
        (NAMES_DOWN_2000 + ARRAYS, "va.quad_tovectors(qubo, names)", 1.05),
    ],
    ids=[
        "index_list_list", "coef_list_list", "small-ints", "two-digit-ints", "three-digit-ints",
        "pow_lin", "times_quad", "add_quad", "todense", "quad_todict", "quad_todict-unsorted",
        "quad_todict-rows-unsorted", "quad_todict-at-doubling",
        "quad_todict-at-doubling-from-lists", "quad_tocoo", "quad_tocoo-unsorted",
        "quad_tocoo-rows-unsorted", "quad_tovectors", "quad_tovectors-unsorted",
        "quad_tovectors-rows-unsorted",
    ],
)
def test_stated_need_against_the_measured_peak(setup, call, most):
    script = MEASURE_CHILD.format(
        path=os.path.dirname(vf.__file__), setup=setup, call=call, MiB=MiB
    )
    done = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=120
    )
    assert done.returncode == 0, done.stderr
    need, peak = done.stdout.split()
    assert need != "None", "the call was not refused under the tight limit"
    need, peak = int(need), int(peak)
    # never below the peak (give or take a page-rounded arena or two) ...
    assert peak <= need + 2 * MiB
    # ... and, where it says how close it comes, not far above it
    if most is not None:
        assert need <= most * peak
