"""add_lin: weighted sum of two Lin with exact-zero removal, checked bit for
bit against the in-place insertion walk it replaces."""

import math
import random

import pytest

import arith_reference as ref
import veltranefunc as vf
from helpers import assert_no_leak, bits_of, f32, index_error, outcome, raises_native_failure

NAN, INF = math.nan, math.inf


def snapshot(lin):
    return lin.index_list, bits_of(lin.coef_list)


def run(index, coef, index_, coef_, a, a_):
    """(index_list, coef bits) of add_lin, or the failure's message; the
    inputs must come back unchanged either way."""
    lin, lin_ = vf.Lin(index, coef), vf.Lin(index_, coef_)
    return outcome(lambda: vf.add_lin(lin, lin_, a, a_), snapshot, lin, lin_)


def expect(index, coef, index_, coef_, a, a_):
    try:
        r_index, r_coef = ref.add_lin(index, [f32(c) for c in coef], index_,
                                      [f32(c) for c in coef_], f32(a), f32(a_))
    except ref.OutOfRange as failure:
        return failure.args[0]
    return r_index, bits_of(r_coef)


@pytest.mark.parametrize(
    "lin, lin_, a, a_, expected",
    [
        # a shared index cancels and leaves
        (([1, 3], [1.0, 2.0]), ([2, 3], [5.0, -2.0]), 1, 1, ([1, 2], [1.0, 5.0])),
        (([1, 3], [1.0, 2.0]), ([2, 3], [5.0, -4.0]), 2, 1, ([1, 2], [2.0, 5.0])),
        (([4], [3.0]), ([4], [1.0]), -1, 1, ([4], [-2.0])),
        # weight shortcuts: no merge, nothing removed, the input's own layout
        (([1], [1.0]), ([1], [1.0]), 0.0, -0.0, ([], [])),
        (([9], [1.0]), ([7, 3], [0.0, 1.0]), 0.0, 2, ([7, 3], [0.0, 2.0])),
        (([3, 1, 3], [1.0, -1.0, 0.0]), ([1], [1.0]), -2, -0.0, ([3, 1, 3], [-2.0, 2.0, -0.0])),
        # NaN is no zero weight: the merge runs
        (([1], [0.0]), ([2], [1.0]), NAN, 1, ([1, 2], [NAN, 1.0])),
        # one side empty: only the tails run
        (([], []), ([2, 1], [1.0, 3.0]), 5, 2, ([2, 1], [2.0, 6.0])),
        (([2, 1], [1.0, 3.0]), ([], []), 2, 5, ([2, 1], [2.0, 6.0])),
        # -0.0 counts as zero, NaN stays; zero inputs and underflow stay
        (([1, 2], [1.0, NAN]), ([1, 2], [-1.0, 1.0]), -0.0 + 1, 1, ([2], [NAN])),
        (([1], [-1.0]), ([1], [1.0]), 1, 1, ([], [])),
        (([1], [-0.0]), ([1], [-0.0]), 1, 1, ([], [])),
        (([1, 2], [0.0, 1e-30]), ([3], [0.0]), 1, 1e-30, ([1, 2, 3], [0.0, 1e-30, 0.0])),
        (([1], [1e-30]), ([2], [1.0]), 1e-30, 1, ([1, 2], [0.0, 1.0])),
        # inf - inf is (the machine's default) NaN and stays
        (([1], [INF]), ([1], [INF]), 1, -1, ([1], [INF - INF])),
        # two rounded products, then one sum: a fused multiply-add would keep
        # the rounding error of 0.1*3 in both cases
        (([1], [0.1]), ([1], [0.1]), 3, -3, ([], [])),
        (([1], [0.1]), ([1], [0.3]), 3, -1, ([], [])),
        (([1], [0.1]), ([1], [0.1]), 3, 1e-8, ([1], [f32(f32(f32(0.1) * 3) + f32(f32(0.1) * f32(1e-8)))])),
        # repeats are matched at most once, in walk order
        (([3, 3], [1.0, 1.0]), ([3], [1.0]), 1, 1, ([3, 3], [2.0, 1.0])),
        (([3, 5], [1.0, 1.0]), ([3, 3], [1.0, 1.0]), 1, 1, ([3, 3, 5], [2.0, 1.0, 1.0])),
        # unsorted: 2 goes in before 3 and the walk ends
        (([3, 1], [1.0, 1.0]), ([2], [1.0]), 1, 1, ([2, 3, 1], [1.0, 1.0, 1.0])),
        # surplus coefficients are ignored by the merge...
        (([1], [1.0, 9.0]), ([2], [1.0, 7.0]), 1, 1, ([1, 2], [1.0, 1.0])),
        (([1, 2], [1.0, 1.0, 9.0]), ([2], [-1.0, 7.0]), 1, 1, ([1], [1.0])),
        # ...while a shortcut copies each list by itself
        (([1], [1.0, 9.0]), ([2], [1.0]), 2, 0, ([1], [2.0, 18.0])),
        (([1], [1.0]), ([2, 3], [1.0]), 0, 2, ([2, 3], [2.0])),
    ],
)
def test_cases(lin, lin_, a, a_, expected):
    assert run(*lin, *lin_, a, a_) == (expected[0], bits_of([f32(c) for c in expected[1]]))
    assert expect(*lin, *lin_, a, a_) == run(*lin, *lin_, a, a_)


@pytest.mark.parametrize(
    "lin, lin_, message",
    [
        # a missing own coefficient is reported at its place in the working
        # copy: here 2 was inserted before it (the input list has 2 entries)
        (([1, 3, 5], [1.0, 2.0]), ([2], [1.0]), index_error(3, 3)),
        # ...and here index 1 cancelled and left
        (([1, 2, 3], [1.0]), ([1], [-1.0]), index_error(0, 0)),
        (([1, 2], [1.0]), ([2], [1.0]), index_error(1, 1)),
        (([5], []), ([1], [1.0]), index_error(1, 1)),
        # a missing coefficient of lin_, inside the walk and in its tail
        (([1, 2], [1.0, 1.0]), ([0, 2], [1.0]), index_error(1, 1)),
        (([1], [1.0]), ([0], []), index_error(0, 0)),
        (([1], [1.0]), ([2, 3], [1.0]), index_error(1, 1)),
        # when both are missing at a shared index, lin's is read first
        (([1], []), ([1], []), index_error(0, 0)),
        (([0, 1], [1.0]), ([1, 2], []), index_error(1, 1)),
    ],
)
def test_short_coefficient_lists_fail_where_the_walk_reads(lin, lin_, message):
    with raises_native_failure(message):
        vf.add_lin(vf.Lin(*lin), vf.Lin(*lin_), 1, 1)
    assert expect(*lin, *lin_, 1, 1) == message
    # shortcuts scale each list by itself and do not fail
    assert vf.add_lin(vf.Lin(*lin), vf.Lin(*lin_), 0, 1).index_list == lin_[0]


def random_lin(rng):
    n = rng.randrange(9)
    index = [rng.randrange(10) for _ in range(n)]
    if rng.random() < 0.6:
        index.sort()  # ascending, repeats kept
    length = max(0, n + rng.choice([0, 0, 0, 0, 0, 0, -1, -2, 1, 2]))
    return index, [rng.choice(ref.VALUES) for _ in range(length)]


@pytest.mark.parametrize("seed", range(4))
def test_same_as_insertion_walk(seed):
    rng = random.Random(seed)
    for _ in range(1500):
        lin, lin_ = random_lin(rng), random_lin(rng)
        a, a_ = rng.choice(ref.WEIGHTS), rng.choice(ref.WEIGHTS)
        case = (*lin, *lin_, a, a_)
        assert ref.any_nan(run(*case)) == ref.any_nan(expect(*case)), case


def test_interleaved_long_inputs():
    n = 5000
    lin = vf.Lin(list(range(0, 2 * n, 2)), [float(k % 7 - 3) for k in range(n)])
    lin_ = vf.Lin(list(range(0, 3 * n, 3)), [float(3 - k % 5) for k in range(n)])
    case = (lin.index_list, lin.coef_list, lin_.index_list, lin_.coef_list, 2, 0.5)
    assert run(*case) == expect(*case)


@pytest.mark.parametrize("a, a_, expected", [(1, -1, ([], [])), (1, 1, ([1, 4], [2.0, -5.0]))])
def test_same_object_twice(a, a_, expected):
    lin = vf.Lin([1, 4], [1.0, -2.5])
    out = vf.add_lin(lin, lin, a, a_)
    assert (out.index_list, out.coef_list) == expected
    assert (lin.index_list, lin.coef_list) == ([1, 4], [1.0, -2.5])


def test_keywords_and_type_check():
    out = vf.add_lin(a_=2, a=1, lin_=vf.Lin([1], [1.0]), lin=vf.Lin([2], [1.0]))
    assert (out.index_list, out.coef_list) == ([1, 2], [2.0, 1.0])
    with pytest.raises(TypeError, match=r"^argument 'lin_': 'Quad' object cannot be converted to 'Lin'$"):
        vf.add_lin(vf.Lin([], []), vf.Quad([], [], []), 1, 1)


def test_failing_call_does_not_leak():
    lin, lin_ = vf.Lin([1, 3, 5], [1.0]), vf.Lin([2, 3], [1.0, 2.0])
    assert_no_leak(lambda: vf.add_lin(lin, lin_, 1, 1), lin, lin_)
