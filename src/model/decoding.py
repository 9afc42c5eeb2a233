"""Reading a sampler's answers: samples as digits, and what they mean."""

from __future__ import annotations

from collections.abc import Hashable
from typing import Any

import numpy as np


class Decoded:
    """Answers read back: `values` (samples x variables, in id order),
    `objective` and `penalty` (one double per sample), `feasible` (one bool
    per sample) and `violations` (block name -> samples x rows: how far each
    row lies outside its bounds, 0 where it holds)."""

    def __init__(self, values: np.ndarray, objective: np.ndarray, penalty: np.ndarray,
                 violations: dict[str, np.ndarray], feasible: np.ndarray) -> None:
        self.values = values
        self.objective = objective
        self.penalty = penalty
        self.violations = violations
        self.feasible = feasible

    def broken(self, sample: int) -> dict[str, np.ndarray]:
        """The rows that sample `sample` breaks, by block."""
        return {name: np.flatnonzero(rows[sample]) for name, rows in self.violations.items()
                if rows[sample].any()}

    def __len__(self) -> int:
        return len(self.objective)

    def __repr__(self) -> str:
        return (f"Decoded({len(self)} samples, {self.values.shape[1]} variables, "
                f"{int(self.feasible.sum())} feasible)")


def _check_digits(samples: np.ndarray, name: str) -> np.ndarray:
    if samples.dtype == bool:
        return samples.view(np.uint8)
    if samples.dtype.kind not in "iuf":
        raise TypeError(f"{name} must hold 0/1 numbers, not {samples.dtype}")
    bad = (samples != 0) & (samples != 1)
    if bad.any():
        row, col = np.unravel_index(int(np.argmax(bad)), samples.shape)
        raise ValueError(f"{name}[{row}, {col}] = {samples[row, col]}: "
                         "a binary variable takes 0 or 1")
    return samples.astype(np.uint8, copy=False)


def _positions(names: list[Any], index: dict[Hashable, int] | None, width: int) -> np.ndarray | None:
    """Where each name goes: by a names table, or as a digit number."""
    if index is not None:
        try:
            return np.fromiter(map(index.__getitem__, names), dtype=np.int64, count=len(names))
        except (KeyError, TypeError):
            return None
    kinds = set(map(type, names))
    if not all(issubclass(kind, (int, np.integer)) and kind is not bool for kind in kinds):
        return None
    array = np.fromiter(names, dtype=np.int64, count=len(names))
    if len(array) and (array.min() < 0 or array.max() >= width):
        return None
    return array.astype(np.int64)


def read_samples(samples: Any, width: int, names_index: Any, labels: bool | None) -> np.ndarray:
    """Samples as a samples x width uint8 array over the model's digits.

    `names_index` gives the dict from to_bqm(labels=True)'s names to digits
    (called only when needed)."""
    record = getattr(samples, "record", None)
    if record is not None and hasattr(samples, "variables"):
        names = list(samples.variables)
        digits = _check_digits(np.asarray(record.sample), "samples")
        found = {}
        if labels is not True:
            found[False] = _positions(names, None, width)
        if labels is not False:
            found[True] = _positions(names, names_index(), width)
        usable = {kind: where for kind, where in found.items() if where is not None}
        if not usable:
            bad = next((name for name in names if name not in names_index()), names[0])
            raise ValueError(f"samples: variable {bad!r} is not one of the model's")
        if len(usable) == 2 and not np.array_equal(usable[False], usable[True]):
            raise ValueError("samples: the variables read both as digit numbers and as "
                             "labels; pass labels=True or labels=False")
        where = next(iter(usable.values()))
        if len(np.unique(where)) != len(where):
            raise ValueError("samples: a variable appears twice")
        result = np.zeros((digits.shape[0], width), dtype=np.uint8)
        result[:, where] = digits
        return result
    array = np.asarray(samples)
    if array.ndim != 2:
        raise ValueError(f"samples must be a dimod SampleSet or a two-dimensional array, "
                         f"got shape {array.shape}")
    if array.shape[1] != width:
        raise ValueError(f"samples have {array.shape[1]} columns where the model has "
                         f"{width} binary variables")
    return np.ascontiguousarray(_check_digits(array, "samples"))
