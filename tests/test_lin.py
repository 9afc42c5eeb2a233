"""The Lin class: construction, attributes, append and its borrows."""

import re

import pytest

from helpers import Touch, assert_no_leak
from veltranefunc import Lin, pow_lin

STR_REFUSAL = "a str cannot be converted into a vector"


def test_class_properties():
    assert Lin.__module__ == "builtins"
    assert Lin.__text_signature__ == "(index_list, coef_list)"
    assert Lin.__doc__ == ""
    assert Lin.append.__text_signature__ == "($self, index, a)"
    assert [Lin.index_list.__doc__, Lin.coef_list.__doc__] == ["", ""]
    with pytest.raises(TypeError):
        type("Sub", (Lin,), {})
    lin = Lin([], [])
    with pytest.raises(AttributeError):
        lin.other = 1
    assert not hasattr(lin, "__dict__")
    with pytest.raises(TypeError):
        hash(lin) and len(lin)


@pytest.mark.parametrize(
    "index_list,coef_list",
    [([], []), ([0, 1], [1.0]), ([3, 1], [1.0, 2.0]), ([5, 5], [1.0, 2.0, 3.0])],
)
def test_constructor_keeps_contents_as_given(index_list, coef_list):
    lin = Lin(index_list, coef_list)
    assert (lin.index_list, lin.coef_list) == (index_list, coef_list)
    assert Lin(coef_list=coef_list, index_list=index_list).index_list == index_list


# Ranges are read from their start and step where every item is an index;
# the others item by item. Either way a range gives what its list gives.
@pytest.mark.parametrize(
    "indices",
    [range(0), range(5), range(7, 3, -1), range(10, 100, 7), range(2**62, 2**62 + 3),
     range(2**63 - 2, 2**63 + 2), range(2**64 - 3, 2**64), range(2**64 - 1, 2**64 + 1),
     range(-2, 3), range(3, -2, -1), range(5, 5), range(2**70, 2**70 + 1)],
    ids=repr,
)
def test_range_reads_as_its_list(indices):
    def outcome(make, index_list):
        try:
            return make(index_list, []).index_list
        except Exception as error:
            return type(error), str(error)

    expected = outcome(Lin, list(indices))
    assert outcome(Lin, indices) == expected
    assert outcome(lambda *a: Lin.__new__(Lin, *a), indices) == expected


def test_reads_are_fresh_lists():
    lin = Lin([1, 2], [1.0, 2.0])
    first = lin.index_list
    first.append(9)
    assert lin.index_list == [1, 2]
    assert lin.index_list is not lin.index_list


def test_append_neither_sorts_nor_merges():
    lin = Lin([0], [1.0])
    lin.append(5, 2.5)
    assert (lin.index_list, lin.coef_list) == ([0, 5], [1.0, 2.5])
    lin.append(index=5, a=1.0)
    lin.append(2, 1.0)
    assert (lin.index_list, lin.coef_list) == ([0, 5, 5, 2], [1.0, 2.5, 1.0, 1.0])


def test_append_keeps_a_length_difference():
    lin = Lin([0, 1], [1.0])
    lin.append(2, 3.0)
    assert (lin.index_list, lin.coef_list) == ([0, 1, 2], [1.0, 3.0])


@pytest.mark.parametrize(
    "args,error,message",
    [
        ((-1, 1.0), OverflowError, "can't convert negative int to unsigned"),
        ((1, "x"), TypeError, "argument 'a': must be real number, not str"),
        ((1.5, 1.0), TypeError, "argument 'index': 'float' object cannot be interpreted as an integer"),
    ],
)
def test_failed_append_changes_nothing(args, error, message):
    lin = Lin([0], [1.0])
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        lin.append(*args)
    assert (lin.index_list, lin.coef_list) == ([0], [1.0])


@pytest.mark.parametrize(
    "attribute,value,expected",
    [("index_list", (4, 2), [4, 2]), ("coef_list", [0.1], [0.10000000149011612])],
)
def test_setters_replace_one_field(attribute, value, expected):
    lin = Lin([1], [1.0])
    other = "coef_list" if attribute == "index_list" else "index_list"
    before = getattr(lin, other)
    setattr(lin, attribute, value)
    assert getattr(lin, attribute) == expected
    assert getattr(lin, other) == before


@pytest.mark.parametrize("attribute", ["index_list", "coef_list"])
def test_setter_failures_leave_the_object_unchanged(attribute):
    lin = Lin([1], [1.0])
    with pytest.raises(TypeError, match=f"^argument '{attribute}': {STR_REFUSAL}$"):
        setattr(lin, attribute, "12")
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(lin, attribute)
    assert (lin.index_list, lin.coef_list) == ([1], [1.0])


def test_append_holds_the_object_while_converting():
    lin = Lin([0], [1.0])
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        lin.append(Touch(lambda: lin.index_list), 1.0)
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        lin.append(1, Touch(lambda: pow_lin(lin)))
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        lin.append(1, Touch(lambda: lin.append(2, 2.0)))
    assert (lin.index_list, lin.coef_list) == ([0], [1.0])
    lin.append(1, 2.0)  # the borrow was given back after each failure
    assert lin.index_list == [0, 1]


def test_setter_converts_before_borrowing():
    lin = Lin([0], [1.0])
    seen = []
    lin.coef_list = [Touch(lambda: seen.append(lin.index_list))]
    assert seen == [[0]] and lin.coef_list == [1.0]


def test_no_leak_on_failing_append_and_setter():
    lin = Lin([0], [1.0])
    value = "not a number"
    assert_no_leak(lambda: lin.append(1, value), lin, value)
    assert_no_leak(lambda: setattr(lin, "coef_list", [value]), lin, value)
    assert (lin.index_list, lin.coef_list) == ([0], [1.0])
