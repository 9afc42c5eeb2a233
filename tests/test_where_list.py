"""where_list: bisection over an ascending index list."""

import bisect
import random

import pytest

import veltranefunc as vf
from helpers import index_error, raises_native_failure


@pytest.mark.parametrize(
    "index_list, index, expected",
    [
        ([1, 3], 1, (True, 0)),
        ([1, 3], 3, (True, 1)),
        ([1, 3], 2, (False, 1)),
        ([1, 3], 4, (False, 2)),
        ([1, 3], 0, (False, 1)),  # below the first of two or more: 1, not 0
        ([1, 3, 5], 0, (False, 1)),
        ([1, 3, 5], 4, (False, 2)),
        ([1, 3, 5], 6, (False, 3)),
        ([1, 3, 5, 7, 9, 11], 7, (True, 3)),
        ([1, 3, 5, 7, 9, 11], 10, (False, 5)),
        ([1, 3, 5, 7, 9, 11], 12, (False, 6)),
        ([1, 3, 5, 7, 9, 11], 0, (False, 1)),
        ([1, 3, 5, 7, 9, 11], 1, (True, 0)),
        ([1, 3, 5, 7, 9, 11], 11, (True, 5)),
        # repeats: the first position a probe meets
        ([2, 2, 2, 2], 2, (True, 1)),
        # one element: found, or the side it lies on
        ([5], 5, (True, 0)),
        ([5], 3, (False, 0)),
        ([5], 6, (False, 1)),
        # unsorted lists are searched all the same
        ([5, 1], 1, (True, 1)),
        ([5, 1], 3, (False, 2)),
        ([5, 1], 0, (False, 1)),
        # unsigned comparison over the whole 64-bit range
        ([0, 2**63, 2**64 - 1], 2**64 - 2, (False, 2)),
        ([0, 2**63, 2**64 - 1], 2**64 - 1, (True, 2)),
        (b"\x00\x02", 2, (True, 1)),
        (range(0, 100, 2), 51, (False, 26)),
    ],
)
def test_cases(index_list, index, expected):
    result = vf.where_list(index_list, index)
    assert type(result) is tuple and type(result[0]) is bool and type(result[1]) is int
    assert result == expected


def test_agrees_with_bisect_on_sorted_lists():
    rng = random.Random(3)
    for _ in range(500):
        values = sorted(rng.sample(range(1000), rng.randrange(2, 60)))
        index = rng.randrange(-1, 1001) if rng.random() < 0.5 else rng.choice(values)
        index = max(index, 0)
        found, position = vf.where_list(values, index)
        assert found == (index in values)
        if found:
            assert values[position] == index
        elif index < values[0]:
            assert position == 1
        else:
            assert position == bisect.bisect_left(values, index)


def test_empty_list_fails_at_the_first_probe():
    with raises_native_failure(index_error(0, 0)):
        vf.where_list([], 3)


def test_input_unchanged_and_keywords():
    values = [1, 4, 9]
    assert vf.where_list(index=4, index_list=values) == (True, 1)
    assert values == [1, 4, 9]
