"""Named blocks of constraint rows: each row lower <= a.x <= upper over
variable ids, kept as given and as rows over binary digits, ready for
penalty_eq (rows whose bounds meet) and penalty_ineq (the others, with their
slacks)."""

from __future__ import annotations

import itertools
import math
import re
from typing import Any, Callable, TypeVar

import numpy as np
import veltranefunc
import veltranefunc_arrays

from . import checks
from .variables import Variables

T = TypeVar("T")


class Rows:
    """Compressed sparse rows: row r holds indices[indptr[r]:indptr[r+1]]."""

    def __init__(self, indptr: np.ndarray, indices: np.ndarray, coefs: np.ndarray) -> None:
        self.indptr, self.indices, self.coefs = indptr, indices, coefs

    def __len__(self) -> int:
        return len(self.indptr) - 1

    def take(self, keep: np.ndarray) -> "Rows":
        """The rows `keep` (ascending positions), in order."""
        kept = np.zeros(len(self), dtype=bool)
        kept[keep] = True
        entries = np.repeat(kept, np.diff(self.indptr))
        lengths = np.diff(self.indptr)[keep]
        indptr = np.concatenate(([0], np.cumsum(lengths))).astype(np.int64)
        return Rows(indptr, self.indices[entries], self.coefs[entries])

    def row_of_entries(self) -> np.ndarray:
        return np.repeat(np.arange(len(self)), np.diff(self.indptr))


def read_rows(variables: int, indptr: Any, indices: Any, coefs: Any) -> Rows:
    pointers = checks.integer_vector("indptr", indptr)
    if len(pointers) == 0:
        raise ValueError("indptr must hold at least one item (0)")
    if pointers[0] != 0:
        raise ValueError(f"indptr[0] = {pointers[0]}: rows start at 0")
    steps = np.diff(pointers)
    if (steps < 0).any():
        position = int(np.argmax(steps < 0)) + 1
        raise ValueError(f"indptr[{position}] = {pointers[position]} is below "
                         f"indptr[{position - 1}] = {pointers[position - 1]}")
    ids = checks.variable_ids("indices", indices, variables)
    if pointers[-1] != len(ids):
        raise ValueError(f"indptr ends at {pointers[-1]} where indices has {len(ids)} items")
    values = checks.float_vector("coefs", coefs, len(ids))
    rows = Rows(pointers, ids, values.astype(np.float32))
    # Each row's variables ascending, as the penalty functions read them.
    row_of = rows.row_of_entries()
    order = np.lexsort((ids, row_of))
    rows.indices, rows.coefs = ids[order], rows.coefs[order]
    repeated = (np.diff(rows.indices) == 0) & (np.diff(row_of) == 0)
    if repeated.any():
        position = int(np.argmax(repeated))
        raise ValueError(f"row {row_of[position]} holds variable {rows.indices[position]} twice")
    return rows


def _rename_rows(call: Callable[[], T], block: str, rows: np.ndarray) -> T:
    """Runs a penalty function over some of a block's rows, naming the
    block's own row in its errors."""
    try:
        return call()
    except ValueError as error:
        match = re.match(r"row (\d+): (.*)", str(error), re.DOTALL)
        if not match:
            raise
        raise ValueError(f"block {block!r}, row {rows[int(match.group(1))]}: "
                         f"{match.group(2)}") from None


class Block:
    def __init__(self, name: str, rows: Rows, lower: np.ndarray, upper: np.ndarray,
                 weights: np.ndarray, variables: Variables) -> None:
        self.name = name
        self.rows = rows
        self.lower, self.upper, self.weights = lower, upper, weights
        self.equal = lower == upper
        binary, offsets = _over_digits(rows, variables)
        self.eq_rows = np.flatnonzero(self.equal)
        self.ineq_rows = np.flatnonzero(~self.equal)
        self.eq = binary.take(self.eq_rows)
        self.eq_rhs = lower[self.eq_rows] - offsets[self.eq_rows]
        self.ineq = binary.take(self.ineq_rows)
        self.ineq_lower = lower[self.ineq_rows] - offsets[self.ineq_rows]
        self.ineq_upper = upper[self.ineq_rows] - offsets[self.ineq_rows]
        self._last: tuple[tuple[int, bytes], Any] | None = None
        self.slack_digits = np.zeros(len(self.ineq_rows), dtype=np.int64)
        self.slack_weights = np.zeros(0)

    def penalty(self, weights: np.ndarray, slack_start: int
                ) -> tuple[list[veltranefunc.Quad], float]:
        """The block's forms and constant at `weights`, its slack digits
        numbered from slack_start."""
        key = (slack_start, weights.tobytes())
        if self._last is not None and self._last[0] == key:
            return self._last[1]
        forms, constants = [], []
        if len(self.eq_rows):
            form, constant = _rename_rows(lambda: veltranefunc_arrays.penalty_eq(
                self.eq.indptr, self.eq.indices, self.eq.coefs, self.eq_rhs,
                weights[self.eq_rows]), self.name, self.eq_rows)
            forms.append(form)
            constants.append(constant)
        if len(self.ineq_rows):
            form, constant, layout = _rename_rows(lambda: veltranefunc_arrays.penalty_ineq(
                self.ineq.indptr, self.ineq.indices, self.ineq.coefs, self.ineq_lower,
                self.ineq_upper, weights[self.ineq_rows], slack_start), self.name, self.ineq_rows)
            forms.append(form)
            constants.append(constant)
            self.slack_digits = np.fromiter(map(len, layout[1]), dtype=np.int64,
                                            count=len(self.ineq_rows))
            self.slack_weights = np.fromiter(
                itertools.chain.from_iterable(layout[1]), dtype=np.float64,
                count=int(self.slack_digits.sum()))
        result = (forms, math.fsum(constants))
        self._last = (key, result)
        return result

    @property
    def slack_count(self) -> int:
        return int(self.slack_digits.sum())

    def kinds(self) -> tuple[int, int]:
        return len(self.eq_rows), len(self.ineq_rows)

    def violations(self, values: np.ndarray) -> np.ndarray:
        """How far each row's value lies outside its bounds on each sample
        (values: samples x variables, doubles)."""
        sums = np.asarray(veltranefunc_arrays.rows_values(
            self.rows.indptr, self.rows.indices, self.rows.coefs, values))
        # In place: a block's rows on many samples make a large matrix.
        below = np.subtract(self.lower, sums)
        np.maximum(below, 0.0, out=below)
        above = np.subtract(sums, self.upper)
        np.maximum(above, 0.0, out=above)
        return np.add(below, above, out=below)

    def state(self) -> dict[str, np.ndarray]:
        return {"indptr": self.rows.indptr, "indices": self.rows.indices,
                "coefs": self.rows.coefs, "lower": self.lower, "upper": self.upper,
                "weights": self.weights}


def _over_digits(rows: Rows, variables: Variables) -> tuple[Rows, np.ndarray]:
    """The rows over binary digits, and each row's constant part."""
    touched = variables.integer[rows.indices]
    if not touched.any():
        return (Rows(rows.indptr, variables.first[rows.indices], rows.coefs),
                np.zeros(len(rows)))
    subset = np.unique(rows.indices)
    ibp, weights, ranges, to_model = variables.local_layout(subset)
    indptr, indices, coefs, offsets = veltranefunc_arrays.expand_bin(
        rows.indptr, np.searchsorted(subset, rows.indices), rows.coefs, ibp, weights, ranges)
    digits = to_model[np.asarray(indices, dtype=np.int64)]
    return (Rows(np.asarray(indptr, dtype=np.int64), digits,
                 np.asarray(coefs, dtype=np.float32)),
            np.asarray(offsets, dtype=np.float64))
