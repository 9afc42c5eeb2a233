"""The model's variables: their labels, and each one's binary digits.

A binary is one digit of weight 1 over [0, 1]; an integer in [lower, upper]
takes layout_bin's digits. Digits are numbered in the order the variables
were added, so adding variables never moves an existing digit.
"""

from __future__ import annotations

import re
from collections.abc import Hashable, Iterable
from typing import Any

import numpy as np
import veltranefunc_arrays

from . import checks


def _first_repeat(items: list[Any]) -> Any:
    seen: set[Any] = set()
    for item in items:
        if item in seen:
            return item
        seen.add(item)
    raise AssertionError("no repeated item")


class Variables:
    """Flat tables, one row per variable: lower, upper, integer (a flag),
    first (its first digit) and digits (its digit count); weights holds every
    digit's weight. `labels` is None while every label equals its id."""

    def __init__(self) -> None:
        self.lower = np.zeros(0)
        self.upper = np.zeros(0)
        self.integer = np.zeros(0, dtype=bool)
        self.first = np.zeros(0, dtype=np.int64)
        self.digits = np.zeros(0, dtype=np.int64)
        self.weights = np.zeros(0)
        self.labels: list[Hashable] | None = None
        self.index: dict[Hashable, int] | None = None

    @property
    def count(self) -> int:
        return len(self.lower)

    @property
    def digit_count(self) -> int:
        return len(self.weights)

    # -- labels ---------------------------------------------------------

    def new_labels(self, name: str, labels: Any) -> tuple[int, list[Hashable] | None]:
        """The number of new variables and their labels (None: their ids),
        checked against each other and against the labels taken."""
        if isinstance(labels, (int, np.integer)) and not isinstance(labels, bool):
            added = checks.count(name, labels)
            new_ids = range(self.count, self.count + added)
            if self.index is not None and not self.index.keys().isdisjoint(new_ids):
                clash = next(label for label in new_ids if label in self.index)
                raise ValueError(f"{name}: the new variable {clash} would take the "
                                 f"label {clash!r}, which is already a variable's")
            return added, None
        if isinstance(labels, (str, bytes)) or not isinstance(labels, Iterable):
            raise TypeError(f"{name} must be an int or an iterable of hashable labels, "
                            f"not {type(labels).__name__}")
        new = labels.tolist() if isinstance(labels, np.ndarray) else list(labels)
        try:
            unique = dict.fromkeys(new)
        except TypeError:
            for position, label in enumerate(new):
                if _unhashable(label):
                    raise TypeError(f"{name}[{position}] is not hashable: {label!r}") from None
            raise
        if len(unique) != len(new):
            raise ValueError(f"{name}: label {_first_repeat(new)!r} is repeated")
        # While the model is plain, the labels taken are its ids.
        taken = self.index.keys() if self.index is not None else range(self.count)
        if not unique.keys().isdisjoint(taken):
            clash = next(label for label in new if label in taken)
            raise ValueError(f"{name}: label {clash!r} is already a variable's")
        return len(new), new

    def append_labels(self, added: int, labels: list[Hashable] | None) -> None:
        start = self.count
        if labels is None:
            if self.labels is None:
                return
            labels = list(range(start, start + added))
        if self.labels is None:
            self.labels = list(range(start))
            self.index = dict(zip(self.labels, range(start)))
        self.labels.extend(labels)
        self.index.update(zip(labels, range(start, start + added)))  # type: ignore[union-attr]

    def ids(self, labels: Any) -> np.ndarray:
        if self.index is None:
            if isinstance(labels, (int, np.integer)) or isinstance(labels, (str, bytes)):
                raise TypeError("labels must be an iterable of labels")
            items = labels if isinstance(labels, np.ndarray) else list(labels)
            array = np.asarray(items)
            if array.dtype.kind in "iu" and array.ndim == 1:
                ids = array.astype(np.int64)
                bad = (ids < 0) | (ids >= self.count)
                if bad.any():
                    raise KeyError(items[int(np.argmax(bad))])
                return ids
            if array.size == 0:
                return np.zeros(0, dtype=np.int64)
            # Not all ids: name the first that is not one.
            for label in items:
                if not (isinstance(label, (int, np.integer)) and not isinstance(label, bool)
                        and 0 <= label < self.count):
                    raise KeyError(label)
            raise TypeError(f"labels must be variable ids, got {array.dtype}")
        if isinstance(labels, (str, bytes)):
            raise TypeError("labels must be an iterable of labels, not a string")
        items = labels.tolist() if isinstance(labels, np.ndarray) else labels
        return np.fromiter(map(self.index.__getitem__, items), dtype=np.int64)

    def label_list(self) -> list[Hashable]:
        return list(range(self.count)) if self.labels is None else list(self.labels)

    # -- digits ---------------------------------------------------------

    def layout(self, name: str, lower: np.ndarray, upper: np.ndarray,
               labels: list[Hashable] | None) -> tuple[list[int], list[list[float]], list[list[float]]]:
        try:
            return veltranefunc_arrays.layout_bin(lower, upper)
        except ValueError as error:
            match = re.match(r"variable (\d+): (.*)", str(error), re.DOTALL)
            if not match:
                raise
            position = int(match.group(1))
            label = self.count + position if labels is None else labels[position]
            raise ValueError(f"{name}: variable {label!r}: {match.group(2)}") from None

    def append(self, lower: np.ndarray, upper: np.ndarray, integer: bool,
               weights: np.ndarray, digits: np.ndarray) -> None:
        starts = self.digit_count + np.concatenate(([0], np.cumsum(digits)[:-1]))
        self.lower = np.concatenate((self.lower, lower))
        self.upper = np.concatenate((self.upper, upper))
        self.integer = np.concatenate((self.integer, np.full(len(lower), integer)))
        self.first = np.concatenate((self.first, starts.astype(np.int64)))
        self.digits = np.concatenate((self.digits, digits.astype(np.int64)))
        self.weights = np.concatenate((self.weights, weights))

    @property
    def has_integers(self) -> bool:
        return bool(self.integer.any())

    def local_layout(self, subset: np.ndarray) -> tuple[list[int], list[list[float]],
                                                       list[list[float]], np.ndarray]:
        """layout_bin's tables for the variables `subset` (ascending ids),
        numbered from 0, and the model's digit for each of their digits."""
        digits = self.digits[subset]
        local_first = np.concatenate(([0], np.cumsum(digits)[:-1])).astype(np.int64)
        to_model = (np.repeat(self.first[subset] - local_first, digits)
                    + np.arange(int(digits.sum()), dtype=np.int64))
        pieces = np.split(self.weights[to_model], np.cumsum(digits)[:-1]) if len(subset) else []
        weights = [piece.tolist() for piece in pieces]
        ranges = np.stack((self.lower[subset], self.upper[subset]), axis=1).tolist()
        return local_first.tolist(), weights, ranges, to_model


def _unhashable(label: Any) -> bool:
    try:
        hash(label)
    except TypeError:
        return True
    return False


