"""Arguments too large for the memory the process can get: reading them
ends with MemoryError from the budget, naming the sizes, instead of growing
a vector until the kernel ends the process.

Each case runs in a child process whose address space is limited to what it
has mapped plus a margin; its input is built (lazily, where it would not
fit) before the limit is set. A vector that outgrew the limit without asking
the budget would fail inside the allocator with a bare MemoryError, so the
message tells the two apart."""

import os
import re

import pytest

import veltranefunc as vf
from helpers import needs_address_limit, outcome_under_address_limit

pytestmark = [
    needs_address_limit,
    pytest.mark.skipif(
        bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
        reason="the sanitizers reserve terabytes of address space",
    ),
]

MiB = 1 << 20

# A sequence without a length, defined in each child.
UNSIZED = """
class Unsized:
    '''A sequence without a length: its vector can only grow.'''
    def __init__(self, n):
        self.n = n
    def __getitem__(self, i):
        raise AssertionError("read by iteration")
    def __iter__(self):
        return iter(range(self.n))
"""

SHORTFALL = re.compile(
    r"MemoryError: reading the arguments: the result needs (?P<needed>\d+) bytes \(.*\), "
    r"but (?P<available>\d+) bytes \(.*\) are available"
)


def run_child(setup, call, margin):
    return outcome_under_address_limit(UNSIZED + setup, call, margin)


NUMPY = "assert np is not None"
ONE_SAMPLE = "memoryview(bytes(1)).cast('B', (1, 1))"

CASES = {
    # a length known in advance is asked for before anything is read
    "range": ("", "vf.Lin(range(300_000_000), [])"),
    "range of coefficients": ("", "vf.Lin([], range(600_000_000))"),
    "list": ("items = [0] * 20_000_000", "vf.Lin(items, [])"),
    # a zero-stride array holds one number and reads as 300 million
    "numpy array": (NUMPY, "vf.Lin(np.broadcast_to(np.int64(1), (300_000_000,)), [])"),
    "numpy table": (NUMPY, "vf.quad_todict(vf.Quad([], [], []), "
                           "np.broadcast_to(np.int64(1), (100_000_000, 2)))"),
    "numpy table, sibling module": (NUMPY, "vfa.quad_tocoo(vf.Quad([], [], []), "
                                           "np.broadcast_to(np.int64(1), (100_000_000, 2)))"),
    # without a length, the vector asks before each time it grows
    "no length": ("", "vf.Lin(Unsized(300_000_000), [])"),
    # rows each too small to be measured, many of them
    "many small rows": ("", "vf.Quad([], [range(1_500_000)] * 1000, [])"),
    # bounds are read wide (16 bytes each), with or without a length
    "bounds": ("", "vfa.layout_bin(range(40_000_000), [])"),
    "bounds without a length": ("", "vfa.layout_bin(Unsized(40_000_000), [])"),
    # the operands' borrows and values, 24 bytes each, once the weights are
    # read (80 MB of them here, within the margin)
    "operands of a sum": (
        NUMPY + "; lins = [vf.Lin([], [])] * 20_000_000",
        "vfa.add_lin_list(lins, np.broadcast_to(np.float32(1), (20_000_000,)))"),
    "operands of a sum of forms": (
        NUMPY + "; quads = (vf.Quad([], [], []),) * 20_000_000",
        "vfa.add_quad_list(quads, np.broadcast_to(np.float32(1), (20_000_000,)))"),
    # names tables and sample labels of the sibling module, plain or pairs
    "plain names": ("items = [0] * 20_000_000", "vfa.quad_tocoo(vf.Quad([], [], []), items)"),
    "plain names without a length": ("", "vfa.quad_tovectors(vf.Quad([], [], []), "
                                         "Unsized(300_000_000))"),
    "numpy plain names": (NUMPY, "vfa.quad_tocoo(vf.Quad([], [], []), "
                                 "np.broadcast_to(np.int64(1), (300_000_000,)))"),
    "labels": ("items = [0] * 20_000_000", f"vfa.decode_bin({ONE_SAMPLE}, items, [], [], [], [])"),
    "labels without a length": (
        "", f"vfa.decode_bin({ONE_SAMPLE}, Unsized(300_000_000), [], [], [], [])"),
    "pair labels from a generator": (
        "pairs = ((0, 0) for _ in range(300_000_000))",
        f"vfa.decode_bin({ONE_SAMPLE}, pairs, [], [], [], [])"),
    "numpy labels": (
        NUMPY, f"vfa.decode_bin({ONE_SAMPLE}, np.broadcast_to(np.int64(1), (300_000_000,)), "
               "[], [], [], [])"),
}


@pytest.mark.parametrize("case", CASES)
def test_arguments_beyond_the_budget_are_a_memory_error(case):
    setup, call = CASES[case]
    if setup.startswith(NUMPY):
        pytest.importorskip("numpy")
    # the list is kept small (160 MB of vector) and its margin smaller still
    margin = 64 * MiB if setup.startswith("items = ") else 128 * MiB
    outcome = run_child(setup, call, margin)
    shortfall = SHORTFALL.fullmatch(outcome)
    assert shortfall, outcome
    assert int(shortfall["needed"]) > int(shortfall["available"])
    assert int(shortfall["available"]) <= margin + 64 * MiB


@pytest.mark.parametrize(
    "setup, call",
    [
        ("", "vf.Lin(range(10_000_000), [])"),
        ("", "vf.Lin(Unsized(10_000_000), [])"),
        ("", "vf.Quad([], [range(1_500_000)] * 20, [])"),
        (NUMPY, "vf.Lin(np.broadcast_to(np.int64(1), (10_000_000,)), [])"),
        ("", "vfa.layout_bin(Unsized(300_000), range(300_000))"),
        ("lins = [vf.Lin([0], [1.0])] * 1_000_000", "vfa.add_lin_list(lins, [1.0] * 1_000_000)"),
    ],
)
def test_arguments_within_the_budget_are_read(setup, call):
    if setup == NUMPY:
        pytest.importorskip("numpy")
    assert run_child(setup, call, 256 * MiB) == "no error"


class Overstated:
    """A length far beyond what the sequence yields."""

    def __len__(self):
        return 10**15

    def __getitem__(self, i):
        raise IndexError(i)

    def __iter__(self):
        return iter([3, 4])


def test_an_overstated_length_is_not_asked_for():
    assert vf.Lin(Overstated(), []).index_list == [3, 4]


@pytest.mark.parametrize("function, operand", [
    ("add_lin_list", "vf.Lin([], [])"),
    ("add_quad_list", "vf.Quad([], [], [])"),
])
def test_a_sum_checks_its_lengths_before_holding_its_operands(function, operand):
    # Holding 20 million operands would take 480 MB, far past the margin:
    # the mismatch is found first, with nothing held.
    outcome = run_child(f"operands = [{operand}] * 20_000_000",
                        f"vfa.{function}(operands, [1.0])", 32 * MiB)
    assert outcome == (f"ValueError: {function}(): {function.split('_')[1]}_list and a_list differ "
                       "in length (20000000 and 1)")
