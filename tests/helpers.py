"""Shared test helpers: single-precision reference arithmetic, failure and
leak checks."""

import ctypes
import gc
import os
import math
import re
import struct
import subprocess
import sys
import textwrap
from contextlib import contextmanager

import pytest


def f32(x):
    """x rounded to the nearest single-precision value, as a Python float."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:  # rounds beyond the largest finite float32
        return math.copysign(math.inf, x)


def bits(x):
    """The float32 bit pattern of x (x must already be a float32 value)."""
    return struct.unpack("<I", struct.pack("<f", x))[0]


def bits_of(values):
    """Bit patterns of a list of float32 values, or of a list of such lists."""
    return [bits_of(v) if isinstance(v, list) else bits(v) for v in values]


def mul(a, b):
    """Single-precision product of two float32 values."""
    return f32(a * b)


def add(a, b):
    """Single-precision sum of two float32 values."""
    return f32(a + b)


def quad_tuple(quad):
    """The three lists of a Quad, for comparing whole forms."""
    return quad.index_list, quad.index_list_list, quad.coef_list_list


def assert_same_quad(actual, expected):
    """Equal indices and bit-identical coefficients; expected is a Quad or a
    tuple of three lists."""
    if not isinstance(expected, tuple):
        expected = quad_tuple(expected)
    index_list, index_list_list, coef_list_list = expected
    assert actual.index_list == index_list
    assert actual.index_list_list == index_list_list
    assert bits_of(actual.coef_list_list) == bits_of(coef_list_list)


@contextmanager
def raises_native_failure(message):
    """Expects NativeFailure with exactly this message (a str), or matching
    this compiled pattern."""
    with pytest.raises(BaseException) as info:
        yield info
    assert type(info.value).__name__ == "NativeFailure", repr(info.value)
    assert not isinstance(info.value, Exception)
    assert len(info.value.args) == 1
    if isinstance(message, re.Pattern):
        assert message.fullmatch(info.value.args[0]), info.value.args[0]
    else:
        assert info.value.args[0] == message


def outcome(call, snapshot, *watched):
    """snapshot(call()), or the message of the NativeFailure it raised; the
    watched objects must come back unchanged either way."""
    before = [snapshot(o) for o in watched]
    try:
        out = call()
    except BaseException as failure:  # NativeFailure derives from BaseException
        assert type(failure).__name__ == "NativeFailure", repr(failure)
        result = failure.args[0]
    else:
        result = snapshot(out)
    assert [snapshot(o) for o in watched] == before
    return result


def index_error(length, index):
    return f"index out of bounds: the len is {length} but the index is {index}"


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks",
        "fsmblks", "uordblks", "fordblks", "keepcost")]


class _MallocStatistics(ctypes.Structure):  # macOS's malloc_statistics_t
    _fields_ = [("blocks_in_use", ctypes.c_uint), ("size_in_use", ctypes.c_size_t),
                ("max_size_in_use", ctypes.c_size_t), ("size_allocated", ctypes.c_size_t)]


class _ProcessMemoryCounters(ctypes.Structure):  # Windows' PROCESS_MEMORY_COUNTERS_EX
    _fields_ = [("cb", ctypes.c_uint32), ("PageFaultCount", ctypes.c_uint32)] + [
        (name, ctypes.c_size_t) for name in (
            "PeakWorkingSetSize", "WorkingSetSize", "QuotaPeakPagedPoolUsage",
            "QuotaPagedPoolUsage", "QuotaPeakNonPagedPoolUsage", "QuotaNonPagedPoolUsage",
            "PagefileUsage", "PeakPagefileUsage", "PrivateUsage")]


def _glibc_heap():
    mallinfo2 = ctypes.CDLL(None).mallinfo2
    mallinfo2.restype = _MallInfo2
    if mallinfo2().uordblks == 0:
        raise OSError("mallinfo2 counts nothing here")
    return lambda: (lambda m: m.uordblks + m.hblkhd)(mallinfo2())


def _macos_heap():
    statistics = ctypes.CDLL(None).malloc_zone_statistics
    statistics.argtypes = [ctypes.c_void_p, ctypes.POINTER(_MallocStatistics)]
    statistics.restype = None

    def in_use():
        counts = _MallocStatistics()
        statistics(None, ctypes.byref(counts))  # every zone
        return counts.size_in_use

    return in_use


def _windows_private_bytes():
    kernel32 = ctypes.WinDLL("kernel32")
    query = kernel32.K32GetProcessMemoryInfo
    query.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ProcessMemoryCounters), ctypes.c_uint32]
    current = kernel32.GetCurrentProcess
    current.restype = ctypes.c_void_p

    def private_bytes():
        counts = _ProcessMemoryCounters()
        counts.cb = ctypes.sizeof(counts)
        if not query(current(), ctypes.byref(counts), counts.cb):
            raise ctypes.WinError()
        return counts.PrivateUsage

    private_bytes()
    return private_bytes


def _heap_counter():
    """Bytes in use on the C heap (where native vectors live), from glibc's
    mallinfo2 or macOS's malloc zones; the process's private bytes on
    Windows, and the resident set size where neither is available. Under
    the sanitizers, whose allocator keeps freed memory in quarantine and
    answers for neither, nothing is counted: there the reference counts are
    checked alone."""
    if os.environ.get("VELTRANEFUNC_SANITIZER"):
        return (lambda: 0), 1
    if sys.platform == "win32":
        return _windows_private_bytes(), 8 << 20
    try:
        return (_macos_heap() if sys.platform == "darwin" else _glibc_heap()), 32 << 10
    except (AttributeError, OSError):
        return rss_bytes, 8 << 20


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


# The counter, and how much growth it tolerates before it calls a leak.
heap_bytes, HEAP_SLACK = _heap_counter()
HEAP_COUNTED = not os.environ.get("VELTRANEFUNC_SANITIZER")

# Only Linux holds a process to an address-space limit (RLIMIT_AS) and shows
# what it has mapped in /proc: the tests of results that cannot fit, which
# lower that limit in a child, run there. Elsewhere no test may fill the
# machine instead, so they are skipped.
needs_address_limit = pytest.mark.skipif(
    not sys.platform.startswith("linux"),
    reason="needs Linux's address-space limit (RLIMIT_AS) and /proc")
needs_fork = pytest.mark.skipif(not hasattr(os, "fork"), reason="this system has no fork")


def assert_no_leak(call, *inputs, repeat=3000, slack=HEAP_SLACK):
    """Calls call() many times (failures included) and checks that neither
    the C heap nor the reference counts of the inputs grow. A leak of even a
    few bytes a call adds up past the slack."""

    def run(times):
        for _ in range(times):
            try:
                call()
            except BaseException:
                pass

    run(repeat // 10)
    gc.collect()
    refs = [sys.getrefcount(o) for o in inputs]
    before = heap_bytes()
    run(repeat)
    gc.collect()
    grown = heap_bytes() - before
    assert grown < slack, f"the heap grew by {grown} bytes over {repeat} calls"
    assert [sys.getrefcount(o) for o in inputs] == refs


class Touch:
    """A number whose conversion (__index__ or __float__) runs `action`
    first: Python code that runs in the middle of a call."""

    def __init__(self, action, value=1):
        self.action, self.value = action, value

    def __index__(self):
        self.action()
        return self.value

    def __float__(self):
        self.action()
        return float(self.value)


_ADDRESS_LIMITED_CHILD = """
import os, resource, sys
sys.path.insert(0, {path!r})
import veltranefunc as vf
import veltranefunc_arrays as vfa
try:
    import numpy as np
except ImportError:
    np = None

def mapped():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")

{setup}
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (mapped() + {margin}, hard))
try:
    result = {call}
except BaseException as error:
    outcome = type(error).__name__ + ": " + str(error)
else:
    outcome = "no error"
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
print(outcome)
"""


def outcome_under_address_limit(setup, call, margin):
    """What `call` gives ("TypeName: message", or "no error") in a child
    process whose address space is what it has mapped after `setup`, plus
    `margin` bytes: the way to test a MemoryError without filling the
    machine. The child has veltranefunc as vf, veltranefunc_arrays as vfa
    and numpy as np (None where it is missing)."""
    import veltranefunc

    script = _ADDRESS_LIMITED_CHILD.format(
        path=os.path.dirname(os.path.abspath(veltranefunc.__file__)),
        setup=textwrap.dedent(setup), call=call, margin=margin)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, (done.returncode, done.stderr)
    return done.stdout.strip()
