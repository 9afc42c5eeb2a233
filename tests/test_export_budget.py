"""What the exports and quad_fromcoo ask of the memory budget, against the
address space they really get: each case runs in a child process whose
address space is limited to what it has mapped plus a margin, set once its
input is built and the thread pool has started."""

import os
import subprocess
import sys
import textwrap

import pytest

from helpers import needs_address_limit

pytestmark = [
    needs_address_limit,
    pytest.mark.skipif(
        bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
        reason="the sanitizers reserve terabytes of address space",
    ),
]

MiB = 1 << 20

CHILD = """
import os, resource
import veltranefunc as vf
import veltranefunc_arrays as va

def mapped():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")

{setup}
if {start_pool}:  # the pool (and its threads' memory) started before the limit
    va.quad_tocoo(vf.pow_lin(vf.Lin(range(300), [1.0] * 300)), [[0, b] for b in range(300)])
if "entries" not in globals():
    entries = sum(min(len(c), len(q)) for c, q in zip(qubo.index_list_list, qubo.coef_list_list))
arrays = 12 * entries  # four bytes each of row, column and coefficient per entry
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (mapped() + int({margin}), hard))
try:
    result = {call}
except MemoryError as error:
    print("MemoryError:", error)
else:
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    print("built", sum(len(memoryview(a)) for a in result[1:]))
"""

N = 1700  # pow_lin over N variables: 1 445 850 entries, 17.4 MB of arrays
SQUARE = f"qubo = vf.pow_lin(vf.Lin(range({N}), [1.0] * {N}))"
IN_ORDER = SQUARE + f"; names = [[0, b] for b in range({N})]"
# names descending: rows come in reverse order, each row's columns too
REVERSED = SQUARE + f"; names = [[0, {N} - b] for b in range({N})]"
# every row has the one name of binary index 0 and its columns descend: one
# run of all the entries to sort, summed down to 1000 keys. Its entries are
# counted here: reading them back through the getters builds lists whose
# freed memory stays mapped, where the export could then fit without asking
# for more address space.
ONE_RUN = ("qubo = vf.Quad([0] * 1445, [list(range(999, -1, -1))] * 1445, [[1.0] * 1000] * 1445); "
           "names = [[0, b] for b in range(1000)]; entries = 1445 * 1000")


def run_child(setup, call, margin, start_pool=True):
    script = CHILD.format(setup=setup, call=call, margin=margin, start_pool=start_pool)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True,
                          text=True, timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.mark.parametrize("setup", [IN_ORDER, REVERSED], ids=["in-order", "rows-reversed"])
@pytest.mark.parametrize("function", ["quad_tocoo", "quad_tovectors"])
def test_export_fits_in_little_more_than_its_arrays(setup, function):
    outcome = run_child(setup, f"va.{function}(qubo, names)", "1.3 * arrays")
    assert outcome.startswith("built "), outcome


def test_export_out_of_order_fits_in_twice_its_arrays():
    # the documented bound: the arrays, and as much again for the run it sorts
    outcome = run_child(ONE_RUN, "va.quad_tocoo(qubo, names)", f"2 * arrays + {2 * MiB}")
    assert outcome == f"built {3 * 1000}", outcome


@pytest.mark.parametrize("headroom", [8, 24, 40, 56, 72, 88, 200])
def test_first_parallel_call_fits_beside_the_pool_it_starts(headroom):
    # the pool starts in this call: what its threads map is counted before
    # the call measures what it needs, and none is mapped after it returns
    call = "va.quad_tocoo(qubo, names) and va.quad_tocoo(qubo, names)"
    outcome = run_child(ONE_RUN, call, f"2 * arrays + {(2 + headroom) * MiB}", start_pool=False)
    assert outcome == f"built {3 * 1000}", outcome


@pytest.mark.parametrize(
    "setup,call,margin",
    [
        (IN_ORDER, "va.quad_tovectors(qubo, names)", "0.5 * arrays"),
        # the arrays fit; the run's sort does not
        (ONE_RUN, "va.quad_tocoo(qubo, names)", "1.3 * arrays"),
        # the lists' conversion (20 bytes an entry) fits, its sort and form do not
        (IN_ORDER + "; r, c, q = va.quad_tocoo(qubo, names)[1:]; "
         "r, c, q = (memoryview(a).tolist()[::-1] for a in (r, c, q))",
         "va.quad_fromcoo(r, c, q)", "2 * arrays"),
    ],
    ids=["tovectors", "sort-of-one-run", "fromcoo"],
)
def test_memory_error_names_the_function(setup, call, margin):
    outcome = run_child(setup, call, margin)
    name = call.split("(")[0].removeprefix("va.")
    assert outcome.startswith(f"MemoryError: {name}: the result needs "), outcome
