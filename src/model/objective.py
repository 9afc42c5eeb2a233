"""The objective: linear and quadratic terms over variable ids, kept as
given (coefficients rounded to single precision) and rewritten over binary
digits when the model is built."""

from __future__ import annotations

import math
from typing import Any

import numpy as np
import veltranefunc
import veltranefunc_arrays

from . import checks
from .variables import Variables


def _pair(name: str, value: Any, parts: int) -> tuple[Any, ...]:
    if not isinstance(value, (tuple, list)) or len(value) != parts:
        raise TypeError(f"{name} must be a tuple of {parts} arrays")
    return tuple(value)


class Objective:
    def __init__(self) -> None:
        self.linear_ids = np.zeros(0, dtype=np.int64)
        self.linear_coefs = np.zeros(0, dtype=np.float32)
        self.rows = np.zeros(0, dtype=np.int64)
        self.cols = np.zeros(0, dtype=np.int64)
        self.coefs = np.zeros(0, dtype=np.float32)
        self.constants: list[float] = []

    def read(self, variables: int, linear: Any, quadratic: Any, constant: Any
             ) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray, np.ndarray, float]:
        """The terms of one add_objective call, checked, nothing stored."""
        lin_ids = np.zeros(0, dtype=np.int64)
        lin_coefs = np.zeros(0)
        rows = cols = np.zeros(0, dtype=np.int64)
        coefs = np.zeros(0)
        if linear is not None:
            ids, values = _pair("linear", linear, 2)
            lin_ids = checks.variable_ids("linear ids", ids, variables)
            lin_coefs = checks.float_vector("linear coefs", values, len(lin_ids))
        if quadratic is not None:
            r, c, values = _pair("quadratic", quadratic, 3)
            rows = checks.variable_ids("quadratic rows", r, variables)
            cols = checks.variable_ids("quadratic cols", c, variables)
            if len(cols) != len(rows):
                raise ValueError(f"quadratic cols has {len(cols)} items where "
                                 f"{len(rows)} are needed")
            coefs = checks.float_vector("quadratic coefs", values, len(rows))
        return lin_ids, lin_coefs, rows, cols, coefs, checks.number("constant", constant)

    def add(self, lin_ids: np.ndarray, lin_coefs: np.ndarray, rows: np.ndarray,
            cols: np.ndarray, coefs: np.ndarray, constant: float) -> None:
        # Both triangles name one product: keep it above the diagonal.
        upper_rows, upper_cols = np.minimum(rows, cols), np.maximum(rows, cols)
        self.linear_ids = np.concatenate((self.linear_ids, lin_ids))
        self.linear_coefs = np.concatenate((self.linear_coefs, lin_coefs.astype(np.float32)))
        self.rows = np.concatenate((self.rows, upper_rows))
        self.cols = np.concatenate((self.cols, upper_cols))
        self.coefs = np.concatenate((self.coefs, coefs.astype(np.float32)))
        if constant:
            self.constants.append(constant)

    def build(self, variables: Variables) -> tuple[np.ndarray, np.ndarray, np.ndarray, float]:
        """The objective over binary digits as entries (rows, cols, coefs) in
        the order quad_fromcoo adds them, and its constant."""
        integer = variables.integer
        if not variables.has_integers:
            first = variables.first
            rows = np.concatenate((first[self.rows], first[self.linear_ids]))
            cols = np.concatenate((first[self.cols], first[self.linear_ids]))
            coefs = np.concatenate((self.coefs, self.linear_coefs))
            return rows, cols, coefs, math.fsum(self.constants)
        # Terms among binaries map digit for digit; the rest go through
        # obj_bin over the variables they touch.
        plain_q = ~(integer[self.rows] | integer[self.cols])
        plain_l = ~integer[self.linear_ids]
        first = variables.first
        rows = [first[self.rows[plain_q]], first[self.linear_ids[plain_l]]]
        cols = [first[self.cols[plain_q]], first[self.linear_ids[plain_l]]]
        coefs = [self.coefs[plain_q], self.linear_coefs[plain_l]]
        q_rows, q_cols, q_coefs = self.rows[~plain_q], self.cols[~plain_q], self.coefs[~plain_q]
        l_ids, l_coefs = self.linear_ids[~plain_l], self.linear_coefs[~plain_l]
        constant = math.fsum(self.constants)
        if len(q_rows) or len(l_ids):
            subset = np.unique(np.concatenate((q_rows, q_cols, l_ids)))
            ibp, weights, ranges, to_model = variables.local_layout(subset)
            quad = veltranefunc_arrays.quad_fromcoo(
                np.searchsorted(subset, q_rows), np.searchsorted(subset, q_cols), q_coefs)
            # One row of a form sums a list's repeats in order: a Lin in form.
            summed = veltranefunc_arrays.quad_fromcoo(
                np.zeros(len(l_ids), dtype=np.int64), np.searchsorted(subset, l_ids), l_coefs)
            lin = (veltranefunc.Lin(summed.index_list_list[0], summed.coef_list_list[0])
                   if len(l_ids) else veltranefunc.Lin([], []))
            expanded = veltranefunc.obj_bin(quad, lin, ibp, weights, ranges)
            names, e_rows, e_cols, e_coefs = veltranefunc_arrays.quad_tocoo(expanded, to_model)
            names = np.asarray(names, dtype=np.int64)
            rows.append(names[np.asarray(e_rows)])
            cols.append(names[np.asarray(e_cols)])
            coefs.append(np.asarray(e_coefs))
            constant = math.fsum(self.constants + [
                veltranefunc_arrays.obj_bin_constant(quad, lin, ranges)])
        return np.concatenate(rows), np.concatenate(cols), np.concatenate(coefs), constant

    def state(self) -> dict[str, np.ndarray]:
        return {"linear_ids": self.linear_ids, "linear_coefs": self.linear_coefs,
                "rows": self.rows, "cols": self.cols, "coefs": self.coefs,
                "constants": np.asarray(self.constants, dtype=np.float64)}
