"""Readers of the model's arguments: each turns one argument into a numpy
array or refuses it with an exception that names the argument and its first
offending item."""

from __future__ import annotations

import math
import operator
from typing import Any

import numpy as np


def _as_array(name: str, value: Any) -> np.ndarray:
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be a sequence of numbers, not {type(value).__name__}")
    try:
        array = np.asarray(value)
    except (TypeError, ValueError) as error:
        raise TypeError(f"{name} must be a sequence of numbers: {error}") from None
    if array.dtype == object:
        # Python ints beyond int64, or items that are not numbers at all.
        try:
            array = np.asarray(value, dtype=np.float64)
        except (TypeError, ValueError, OverflowError):
            for position, item in enumerate(np.ravel(array)):
                try:
                    float(item)
                except (TypeError, ValueError, OverflowError):
                    raise TypeError(f"{name}[{position}] is not a number: {item!r}") from None
            raise
    return array


def count(name: str, value: Any) -> int:
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None
    if number < 0:
        raise ValueError(f"{name} must not be negative, got {number}")
    return number


def integer_vector(name: str, value: Any, ndim: int = 1) -> np.ndarray:
    """An int64 array of `ndim` dimensions; floats and bools are refused."""
    array = _as_array(name, value)
    if array.size == 0 and array.dtype.kind == "f":
        array = array.astype(np.int64)
    if array.dtype.kind not in "iu":
        raise TypeError(f"{name} must hold integers, not {array.dtype}")
    if array.ndim != ndim:
        raise ValueError(f"{name} must be {ndim}-dimensional, got shape {array.shape}")
    if array.dtype.kind == "u" and array.size and array.max() > np.iinfo(np.int64).max:
        position = int(np.argmax(array > np.iinfo(np.int64).max))
        raise ValueError(f"{name}[{position}] = {array.flat[position]} is beyond any variable id")
    return array.astype(np.int64, copy=False)


def variable_ids(name: str, value: Any, variables: int, ndim: int = 1) -> np.ndarray:
    ids = integer_vector(name, value, ndim)
    bad = (ids < 0) | (ids >= variables)
    if bad.any():
        position = np.unravel_index(int(np.argmax(bad)), ids.shape)
        where = ", ".join(map(str, position))
        raise ValueError(
            f"{name}[{where}] = {ids[position]} is not a variable id "
            f"(the model has {variables} variables)")
    return ids


def float_vector(name: str, value: Any, length: int | None = None, *,
                 finite: bool = True) -> np.ndarray:
    """A float64 array of one dimension (a scalar is refused)."""
    array = _as_array(name, value)
    if array.dtype.kind not in "iufb":
        raise TypeError(f"{name} must hold numbers, not {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, got shape {array.shape}")
    if length is not None and len(array) != length:
        raise ValueError(f"{name} has {len(array)} items where {length} are needed")
    array = array.astype(np.float64, copy=False)
    if finite:
        not_finite = ~np.isfinite(array)
        if not_finite.any():
            position = int(np.argmax(not_finite))
            raise ValueError(f"{name}[{position}] = {array[position]} is not finite")
    return array


def per_item(name: str, value: Any, length: int, *, finite: bool = True) -> np.ndarray:
    """A number, or one number per item, as a float64 array of `length`."""
    if np.ndim(value) == 0 and not isinstance(value, (str, bytes)):
        try:
            number = float(value)
        except (TypeError, ValueError):
            raise TypeError(f"{name} must be a number or a sequence of numbers, "
                            f"not {type(value).__name__}") from None
        if finite and not math.isfinite(number):
            raise ValueError(f"{name} = {number} is not finite")
        return np.full(length, number)
    return float_vector(name, value, length, finite=finite)


def number(name: str, value: Any) -> float:
    try:
        result = float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}") from None
    if not math.isfinite(result):
        raise ValueError(f"{name} = {result} is not finite")
    return result


def weight_vector(name: str, value: Any, length: int) -> np.ndarray:
    weights = per_item(name, value, length)
    negative = weights < 0
    if negative.any():
        position = int(np.argmax(negative))
        raise ValueError(f"{name}[{position}] = {weights[position]} is negative: "
                         "a penalty weight must be 0 or more")
    return weights
