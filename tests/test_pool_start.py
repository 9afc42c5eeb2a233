"""The first parallel call of a process, or of a child after fork(), with
memory nearly exhausted: it ends with MemoryError or the correct result,
never a hang and never NativeFailure. Each case runs in a fresh interpreter
that limits its own address space to what it has mapped plus a margin, with
a timeout, so a hang fails the test instead of the whole run."""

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
        reason="the sanitizers need far more address space than any margin here",
    ),
]

MIB = 1 << 20

CHILD_SCRIPT = textwrap.dedent(
    """
    import os, resource, sys
    import veltranefunc as vf

    path, margin = sys.argv[1], int(sys.argv[2])
    n = 300_000                                   # well above the grain
    xs = [float(k) for k in range(n)]
    expected = [2.0 * x for x in xs]
    weight, lin = vf.Lin([0], [2.0]), vf.Lin(range(n), xs)

    def first_parallel_call():
        if path == "prod_lin":                    # scaled on its worker thread
            quad = vf.prod_lin(weight, lin)
            return quad.index_list == [0] and quad.coef_list_list == [expected]
        return vf.times_coef_list(2.0, xs) == expected

    if path == "after_fork":
        vf.times_coef_list(2.0, xs)               # the parent's pool runs
        pid = os.fork()
        if pid:
            _, status = os.waitpid(pid, 0)
            sys.exit(os.waitstatus_to_exitcode(status))

    def mapped_bytes():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * resource.getpagesize()

    limit = mapped_bytes() + margin
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    try:
        outcome = "result" if first_parallel_call() else "wrong result"
    except MemoryError:
        outcome = "MemoryError"
    except BaseException as failure:
        outcome = f"{type(failure).__name__}: {failure}"
    print(outcome, flush=True)
    os._exit(0)
    """
)


def worker_stack_bytes():
    """The stack a new thread reserves (prod_lin's worker needs it first).
    Read while the tests are collected, where they are skipped too (no
    resource module on Windows)."""
    try:
        import resource
    except ImportError:
        return 8 * MIB

    soft, _ = resource.getrlimit(resource.RLIMIT_STACK)
    return soft if 0 < soft < 1 << 30 else 8 * MIB


# What glibc reserves as a thread's first allocation makes it a malloc arena
# of its own: 64 MiB of address space, aligned by mapping twice that first.
ARENA_RESERVE = 128 * MIB


def pool_bytes():
    """Address space for every worker the pool may start, one per processor
    the process may use: a stack and a malloc arena each. Only reserved, so
    a limit this generous costs the machine nothing."""
    return len(os.sched_getaffinity(0)) * (worker_stack_bytes() + ARENA_RESERVE)


def first_call_outcome(path, margin):
    try:
        result = subprocess.run(
            [sys.executable, "-c", CHILD_SCRIPT, path, str(int(margin))],
            capture_output=True, text=True, timeout=20,
        )
    except subprocess.TimeoutExpired:
        pytest.fail(f"{path}: the first parallel call hung with {margin / MIB} MiB left")
    assert result.returncode == 0, result.stderr
    return result.stdout.strip()


# Margins (bytes) that once hung in the pool's start-up (about 2.5-3.5 MiB
# left), failed to create its thread (up to about 10 MiB) or succeeded.
# prod_lin's own worker may not get its stack at all: that is the failure
# its callers are promised, "failed to spawn thread". Where the line falls
# moves with whatever else the call allocates first, so the margins straddle
# it.
@pytest.mark.parametrize(
    "path, margin",
    [("caller", m * MIB) for m in (2.5, 3, 3.5, 6, 10)]
    + [("after_fork", m * MIB) for m in (3, 6)]
    + [("prod_lin", worker_stack_bytes() + m * MIB) for m in (4, 4.5, 6, 7, 8, 10)],
)
def test_first_parallel_call_short_of_memory(path, margin):
    allowed = {"MemoryError", "result"}
    if path == "prod_lin":
        allowed.add("NativeFailure: failed to spawn thread")
    assert first_call_outcome(path, margin) in allowed


@pytest.mark.parametrize("path", ["caller", "after_fork", "prod_lin"])
def test_first_parallel_call_with_room(path):
    room = pool_bytes() + worker_stack_bytes() + 64 * MIB
    assert first_call_outcome(path, room) == "result"


POOL_CHILD = textwrap.dedent(
    """
    import os, resource, sys
    import veltranefunc as vf

    xs = [float(k) for k in range(300_000)]

    def mapped_bytes():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * resource.getpagesize()

    before = mapped_bytes()
    resource.setrlimit(resource.RLIMIT_AS, (before + int(sys.argv[1]),) * 2)
    vf.times_coef_list(2.0, xs)                   # the first parallel call
    print(len(os.listdir("/proc/self/task")), mapped_bytes() - before)
    """
)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc")
@pytest.mark.parametrize("margin", [40 * MIB, None], ids=["short", "room"])
def test_the_pool_starts_in_full_or_not_at_all(margin):
    # A worker starts only where its stack and heap fit beside the call,
    # and has both mapped before the call returns: nothing of the pool is
    # mapped later, after another call has measured its room.
    room = pool_bytes() + worker_stack_bytes() + 64 * MIB
    done = subprocess.run([sys.executable, "-c", POOL_CHILD, str(margin or room)],
                          capture_output=True, text=True, timeout=20)
    assert done.returncode == 0, done.stderr
    threads, grown = map(int, done.stdout.split())
    if margin is not None:
        assert threads == 1
    else:
        workers = threads - 1
        assert grown >= workers * (4 * MIB + ARENA_RESERVE // 2)
