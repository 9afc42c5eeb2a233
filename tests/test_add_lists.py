"""add_lin_list and add_quad_list: the weighted sum of many forms in one
call, equal bit for bit to a left fold of add_lin / add_quad from an empty
form, refusing operands out of form."""

import math
import os
import re

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import veltranefunc as vf
import veltranefunc_arrays as va
from helpers import (HEAP_COUNTED, HEAP_SLACK, Touch, assert_no_leak, bits, f32, heap_bytes,
                     needs_address_limit)

NAN, INF = math.nan, math.inf


def fold_lin(lins, weights):
    acc = vf.Lin([], [])
    for lin, a in zip(lins, weights):
        acc = vf.add_lin(acc, lin, 1.0, a)
    return acc


def fold_quad(quads, weights):
    acc = vf.Quad([], [], [])
    for quad, a in zip(quads, weights):
        acc = vf.add_quad(acc, quad, 1.0, a)
    return acc


def coef_bits(c):
    # Which NaN comes out of an operation on two NaNs is the hardware's (and
    # the compiler's) choice; every other value, -0.0 included, is compared
    # by its bits.
    return "nan" if math.isnan(c) else bits(c)


def lin_key(lin):
    return lin.index_list, [coef_bits(c) for c in lin.coef_list]


def quad_key(quad):
    coefs = [[coef_bits(c) for c in row] for row in quad.coef_list_list]
    return quad.index_list, quad.index_list_list, coefs


def rows(*rows):
    """A Quad from rows written as (row, columns, coefficients)."""
    return vf.Quad([r[0] for r in rows], [r[1] for r in rows], [r[2] for r in rows])


def lin(*terms):
    return vf.Lin([t[0] for t in terms], [t[1] for t in terms])


# ---------------------------------------------------------------- the fold


@pytest.mark.parametrize(
    "operands, weights, expected",
    [
        ([], [], lin()),
        # a cancelled index leaves, and a later term on it starts afresh
        ([lin((1, 2.0), (3, 1.0)), lin((1, -2.0)), lin((1, 0.0))], [1, 1, 1], lin((1, 0.0), (3, 1.0))),
        # the running sum, not each operand, is what cancels
        ([lin((4, 1.0)), lin((4, 1.0)), lin((4, -2.0))], [1, 1, 1], lin()),
        # a zero weight adds nothing, not even its indices
        ([lin((2, 1.0)), lin((5, 7.0))], [1, 0.0], lin((2, 1.0))),
        ([lin((5, 7.0)), lin((2, 1.0))], [-0.0, 3], lin((2, 3.0))),
        # a lone term keeps its zero and its sign
        ([lin((6, -1.0))], [0.5], lin((6, -0.5))),
        ([lin((6, 0.0))], [-1], lin((6, -0.0))),
        # products round before they are summed, sums in operand order
        ([lin((0, 3e38)), lin((0, 3e38)), lin((0, -3e38))], [1, 1, 1], lin((0, INF))),
        ([lin((0, 3e38)), lin((0, -3e38)), lin((0, 3e38))], [1, 1, 1], lin((0, 3e38))),
    ],
)
def test_lin_cases(operands, weights, expected):
    got = va.add_lin_list(operands, weights)
    assert lin_key(got) == lin_key(expected)
    assert lin_key(got) == lin_key(fold_lin(operands, weights))


@pytest.mark.parametrize(
    "operands, weights, expected",
    [
        ([], [], rows()),
        ([rows(), rows()], [1, 1], rows()),
        # a row whose entries all cancel stays, empty
        ([rows((3, [3, 4], [2.0, 1.0])), rows((3, [3, 4], [-1.0, -0.5]))], [1, 2], rows((3, [], []))),
        # the first form with rows is taken scaled, whatever its weight
        ([rows(), rows((2, [2, 5], [5.0, -1.0]))], [1, 0.0], rows((2, [2, 5], [0.0, -0.0]))),
        # after it, a zero weight or a form without rows adds nothing
        ([rows((1, [1], [1.0])), rows((4, [4], [1.0])), rows()], [2, 0.0, 1], rows((1, [1], [2.0]))),
        # rows held by one operand keep their zeros; empty rows are carried
        (
            [rows((1, [1], [0.0])), rows((0, [], []), (4, [4], [1.0]))],
            [1, 3],
            rows((0, [], []), (1, [1], [0.0]), (4, [4], [3.0])),
        ),
        # three operands on one row: merged in operand order
        (
            [rows((0, [0, 1], [1.0, 1.0])), rows((0, [1, 2], [-1.0, 1.0])), rows((0, [1], [4.0]))],
            [1, 1, 1],
            rows((0, [0, 1, 2], [1.0, 4.0, 1.0])),
        ),
    ],
)
def test_quad_cases(operands, weights, expected):
    got = va.add_quad_list(operands, weights)
    assert quad_key(got) == quad_key(expected)
    assert quad_key(got) == quad_key(fold_quad(operands, weights))


COEFS = st.sampled_from([1.0, -1.0, 2.0, -2.0, 0.5, 0.0, -0.0, 0.1, -0.3, 3.0, INF, -INF, NAN,
                         1e-45, 3e38, -3e38])
WEIGHTS = st.sampled_from([1.0, -1.0, 2.0, 0.5, -3.0, f32(0.1), 0.0, -0.0, NAN, INF, 3e38, 1e-45])
INDICES = st.lists(st.integers(0, 9), unique=True, max_size=6).map(sorted)


@st.composite
def in_form_lins(draw):
    index = draw(INDICES)
    return vf.Lin(index, draw(st.lists(COEFS, min_size=len(index), max_size=len(index))))


@st.composite
def in_form_quads(draw):
    index = draw(st.lists(st.integers(0, 5), unique=True, max_size=4).map(sorted))
    cols = [draw(INDICES) for _ in index]
    coefs = [draw(st.lists(COEFS, min_size=len(c), max_size=len(c))) for c in cols]
    return vf.Quad(index, cols, coefs)


@st.composite
def operand_lists(draw, forms):
    """Operands and weights; an operand may be the same object as an
    earlier one."""
    distinct = draw(st.lists(forms, min_size=1, max_size=5))
    picks = draw(st.lists(st.integers(0, len(distinct) - 1), max_size=9))
    operands = [distinct[p] for p in picks]
    return operands, draw(st.lists(WEIGHTS, min_size=len(operands), max_size=len(operands)))


@settings(max_examples=400, deadline=None)
@given(operand_lists(in_form_lins()))
def test_lin_sum_is_the_fold(case):
    operands, weights = case
    assert lin_key(va.add_lin_list(operands, weights)) == lin_key(fold_lin(operands, weights))


@settings(max_examples=400, deadline=None)
@given(operand_lists(in_form_quads()))
def test_quad_sum_is_the_fold(case):
    operands, weights = case
    assert quad_key(va.add_quad_list(operands, weights)) == quad_key(fold_quad(operands, weights))


def test_many_operands_on_shared_rows():
    # Enough operands for the heap to matter: every node's one-hot square and
    # edge terms crossing them, summed with weights that make sums cancel.
    squares = [vf.pow_cond_bin(vf.Lin([4 * u + k for k in range(4)], [1.0] * 4), -1.0)
               for u in range(60)]
    edges = [rows(*[(4 * u + k, [4 * ((u * 7 + 3) % 60) + k], [0.5]) for k in range(4)])
             for u in range(60) if (u * 7 + 3) % 60 > u]
    operands = squares + edges + squares[::3]
    weights = [1.0] * len(squares) + [2.0] * len(edges) + [-1.0] * len(squares[::3])
    assert quad_key(va.add_quad_list(operands, weights)) == quad_key(fold_quad(operands, weights))
    lins = [vf.Lin(q.index_list, [c[0] for c in q.coef_list_list]) for q in operands]
    assert lin_key(va.add_lin_list(lins, weights)) == lin_key(fold_lin(lins, weights))


def test_inputs_unchanged_and_result_new():
    q = rows((0, [0, 1], [1.0, 2.0]))
    got = va.add_quad_list([q, q], [1.0, 1.0])
    assert got is not q and type(got) is vf.Quad
    assert quad_key(q) == quad_key(rows((0, [0, 1], [1.0, 2.0])))
    assert quad_key(got) == quad_key(rows((0, [0, 1], [2.0, 4.0])))
    l = lin((3, 1.0))
    got = va.add_lin_list([l], [1.0])
    assert got is not l and type(got) is vf.Lin and lin_key(got) == lin_key(l)


# ------------------------------------------------------------ out of form

GOOD_LIN = lin((0, 1.0), (2, 1.0))
GOOD_QUAD = rows((0, [0, 1], [1.0, 1.0]), (2, [2], [1.0]))


@pytest.mark.parametrize(
    "bad, message",
    [
        (vf.Lin([1, 0], [1.0, 1.0]), "index_list is not strictly ascending at position 1"),
        (vf.Lin([0, 4, 4], [1.0, 1.0, 1.0]), "index_list is not strictly ascending at position 2"),
        (vf.Lin([0, 1], [1.0]), "coef_list has length 1, index_list length 2"),
        (vf.Lin([0], [1.0, 2.0]), "coef_list has length 2, index_list length 1"),
    ],
)
def test_lin_out_of_form(bad, message):
    # The bad operand is named even when its weight is zero.
    full = f"lin_list[2] is out of form: {message}"
    with pytest.raises(ValueError, match=f"^{re.escape(full)}$"):
        va.add_lin_list([GOOD_LIN, GOOD_LIN, bad, bad], [1.0, 1.0, 0.0, 1.0])


@pytest.mark.parametrize(
    "bad, message",
    [
        (vf.Quad([2, 1], [[], []], [[], []]), "index_list is not strictly ascending at position 1"),
        (vf.Quad([1, 1], [[], []], [[], []]), "index_list is not strictly ascending at position 1"),
        (vf.Quad([0, 1], [[0]], [[1.0], [1.0]]), "index_list_list has length 1, index_list length 2"),
        (vf.Quad([0], [[0], [1]], [[1.0]]), "index_list_list has length 2, index_list length 1"),
        (vf.Quad([0, 1], [[0], [1]], [[1.0]]), "coef_list_list has length 1, index_list length 2"),
        (vf.Quad([0, 3], [[0], [5, 4]], [[1.0], [1.0, 1.0]]),
         "row 1: index_list_list[1] is not strictly ascending at position 1"),
        (vf.Quad([0, 3], [[0, 1, 1], [5]], [[1.0] * 3, [1.0]]),
         "row 0: index_list_list[0] is not strictly ascending at position 2"),
        (vf.Quad([0, 3], [[0], [5, 6]], [[1.0], [1.0]]), "row 1: coef_list_list[1] has length 1, index_list_list[1] length 2"),
        (vf.Quad([0], [[0]], [[1.0, 1.0]]), "row 0: coef_list_list[0] has length 2, index_list_list[0] length 1"),
    ],
)
def test_quad_out_of_form(bad, message):
    full = f"quad_list[1] is out of form: {message}"
    with pytest.raises(ValueError, match=f"^{re.escape(full)}$"):
        va.add_quad_list([GOOD_QUAD, bad, GOOD_QUAD], [1.0, 0.0, 1.0])
    # the failure gave every borrow back: the operands can be written again
    bad.index_list = bad.index_list
    GOOD_QUAD.coef_list_list = GOOD_QUAD.coef_list_list


# ------------------------------------------------------ arguments, borrows


@pytest.mark.parametrize(
    "call, args, error, message",
    [
        (va.add_lin_list, ([GOOD_LIN], [1.0, 2.0]), ValueError,
         "add_lin_list(): lin_list and a_list differ in length (1 and 2)"),
        (va.add_quad_list, ([GOOD_QUAD, GOOD_QUAD], []), ValueError,
         "add_quad_list(): quad_list and a_list differ in length (2 and 0)"),
        (va.add_lin_list, ([GOOD_QUAD], [1.0]), TypeError,
         "argument 'lin_list': 'Quad' object cannot be converted to 'Lin'"),
        (va.add_quad_list, ([GOOD_QUAD, GOOD_LIN], [1.0, 1.0]), TypeError,
         "argument 'quad_list': 'Lin' object cannot be converted to 'Quad'"),
        (va.add_quad_list, (GOOD_QUAD, [1.0]), TypeError,
         "argument 'quad_list': 'Quad' object cannot be converted to 'Sequence'"),
        (va.add_lin_list, ("ab", [1.0]), TypeError,
         "argument 'lin_list': a str cannot be converted into a vector"),
    ],
)
def test_argument_errors(call, args, error, message):
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        call(*args)


def test_keywords_tuples_and_other_sequences():
    class Operands:
        def __init__(self, items):
            self.items = items

        def __len__(self):
            return len(self.items)

        def __getitem__(self, i):
            return self.items[i]

    q = rows((1, [1, 2], [1.0, 3.0]))
    want = quad_key(fold_quad([q, GOOD_QUAD], [2.0, 1.0]))
    assert quad_key(va.add_quad_list(a_list=[2.0, 1.0], quad_list=(q, GOOD_QUAD))) == want
    assert quad_key(va.add_quad_list(Operands([q, GOOD_QUAD]), (2.0, 1.0))) == want


def test_operands_stay_borrowed_while_weights_convert():
    l = lin((0, 1.0))

    def replace():
        l.coef_list = [5.0]

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        va.add_lin_list([l, l], [1.0, Touch(replace)])
    # every borrow is given back: the same write now goes through
    replace()
    assert l.coef_list == [5.0]
    assert lin_key(va.add_lin_list([l, l], [1.0, Touch(lambda: None, 2)])) == lin_key(lin((0, 15.0)))


def test_no_leak_on_success_and_failure():
    q, l = GOOD_QUAD, GOOD_LIN
    bad = vf.Quad([1, 0], [[], []], [[], []])
    assert_no_leak(lambda: va.add_quad_list([q, q, q], [1.0, 2.0, 3.0]), q, repeat=2000)
    assert_no_leak(lambda: va.add_quad_list([q, bad], [1.0, 1.0]), q, bad, repeat=2000)
    assert_no_leak(lambda: va.add_lin_list([l, l, l], [1.0, 0.0, 3.0]), l, repeat=2000)
    assert_no_leak(lambda: va.add_lin_list([l], [1.0, 2.0]), l, repeat=2000)


@needs_address_limit
@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="the sanitizers reserve terabytes of address space")
@pytest.mark.parametrize(
    "name, setup, call",
    [
        # each distinct operand may add all its entries to the sum
        ("add_lin_list", "operand = vf.Lin(range(10**6), [0.5] * 10**6); "
                         "copies = [vf.times_lin(1.0, operand) for _ in range(20)]",
         "va.add_lin_list(copies, [1.0] * 20)"),
        ("add_quad_list", "operand = vf.pow_lin(vf.Lin(range(2000), [0.5] * 2000)); "
                          "copies = [vf.times_quad(1.0, operand) for _ in range(20)]",
         "va.add_quad_list(copies, [1.0] * 20)"),
    ],
)
def test_sum_beyond_the_budget_is_a_memory_error(name, setup, call):
    from test_memory_budget import MiB, SHORTFALL, run_child

    outcome, operand_after = run_child(
        "import veltranefunc_arrays as va; " + setup, "operand", call, 128 * MiB)
    shortfall = SHORTFALL.fullmatch(outcome)
    assert shortfall and shortfall["name"] == name, outcome
    assert int(shortfall["needed"]) > int(shortfall["available"])
    assert operand_after == "unchanged"


@needs_address_limit
@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="the sanitizers reserve terabytes of address space")
@pytest.mark.parametrize(
    "setup, call",
    [
        # one form given many times sums to its own size: 12 MB here
        ("operand = vf.Lin(range(10**6), [0.5] * 10**6)",
         "va.add_lin_list([operand] * 200, [1.0] * 200)"),
        # 2 001 000 entries, 24 MB
        ("operand = vf.pow_lin(vf.Lin(range(2000), [0.5] * 2000))",
         "va.add_quad_list([operand] * 200, [1.0] * 200)"),
    ],
)
def test_sum_of_one_form_many_times_fits_in_its_size(setup, call):
    from test_memory_budget import MiB, run_child

    outcome, operand_after = run_child(
        "import veltranefunc_arrays as va; " + setup, "operand", call, 96 * MiB)
    assert outcome == "no error"
    assert operand_after == "unchanged"


@pytest.mark.skipif(not HEAP_COUNTED, reason="the heap is not counted under the sanitizers")
@pytest.mark.parametrize(
    "make, add",
    [
        (lambda: vf.Lin(range(100_000), [0.5] * 100_000), va.add_lin_list),
        (lambda: vf.pow_lin(vf.Lin(range(400), [0.5] * 400)), va.add_quad_list),
    ],
    ids=["add_lin_list", "add_quad_list"],
)
@pytest.mark.parametrize("k", [3, 50])
def test_sum_of_one_form_many_times_holds_its_size(make, add, k):
    operand = make()
    before = heap_bytes()
    one = add([operand], [1.0])
    single = heap_bytes() - before
    before = heap_bytes()
    many = add([operand] * k, [1.0] * k)
    held = heap_bytes() - before
    # about one operand's room, not k of them (an extra row for the merge)
    assert held < 1.5 * single + HEAP_SLACK, (held, single)
    assert len(many.index_list) == len(one.index_list)


@pytest.mark.parametrize(
    "values",
    [
        [NAN, 1.0, -NAN],
        [-NAN, 1.0, NAN],
        [INF, -INF, NAN],
        [INF, -INF, -NAN],
        [NAN, -NAN, -NAN, NAN],
        [1.0, -NAN, 2.0, NAN],
    ],
)
def test_many_operands_on_one_entry_keep_the_folds_nan(values):
    # Which NaN a sum of two NaNs keeps is the running sum's, in the fold
    # and in the merge of three or more operands alike: compared by bits.
    lins = [lin((3, v)) for v in values]
    quads = [rows((3, [3], [v])) for v in values]
    weights = [1.0] * len(values)
    summed_lin, folded_lin = va.add_lin_list(lins, weights), fold_lin(lins, weights)
    summed_quad, folded_quad = va.add_quad_list(quads, weights), fold_quad(quads, weights)
    assert [bits(c) for c in summed_lin.coef_list] == [bits(c) for c in folded_lin.coef_list]
    assert [bits(c) for r in summed_quad.coef_list_list for c in r] == [
        bits(c) for r in folded_quad.coef_list_list for c in r
    ]
    assert math.isnan(summed_lin.coef_list[0])
