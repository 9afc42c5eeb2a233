"""Model: a whole QUBO model, its variables, objective and named
constraint blocks, kept as flat arrays and built over binary digits on
demand."""

from __future__ import annotations

import math
from collections.abc import Hashable, Mapping
from typing import Any

import numpy as np
import veltranefunc
import veltranefunc_arrays

from . import checks, storage
from .blocks import Block, read_rows
from .decoding import Decoded, read_samples
from .objective import Objective
from .variables import Variables


class Model:
    """A QUBO model over binary and integer variables with labels of any
    hashable type, an objective, and named blocks of constraint rows that
    become penalties. Build it with add_binaries, add_integers,
    add_objective, add_constraints and add_one_hot; hand it to a sampler
    with to_bqm (or to_quad, to_vectors); read the answers with decode and
    energies; keep it with save and Model.load, or pickle."""

    def __init__(self) -> None:
        self._variables = Variables()
        self._objective = Objective()
        self._blocks: dict[str, Block] = {}
        self._built: dict[str, Any] = {}

    # -- variables --------------------------------------------------------

    def add_binaries(self, labels: Any) -> np.ndarray:
        """Adds binary variables; returns their ids. `labels` is an iterable
        of hashable labels, or an int n for n variables labelled by their ids."""
        added, new = self._variables.new_labels("labels", labels)
        return self._add(added, new, np.zeros(added), np.ones(added), False,
                         np.ones(added), np.ones(added, dtype=np.int64))

    def add_integers(self, labels: Any, lower: Any, upper: Any) -> np.ndarray:
        """Adds integer variables in [lower, upper] (a number each, or one
        per variable); returns their ids. Each takes layout_bin's digits."""
        added, new = self._variables.new_labels("labels", labels)
        low = checks.per_item("lower", lower, added)
        high = checks.per_item("upper", upper, added)
        _, weights, ranges = self._variables.layout("add_integers", low, high, new)
        digits = np.fromiter(map(len, weights), dtype=np.int64, count=added)
        flat = np.concatenate([np.asarray(w, dtype=np.float64) for w in weights]) if added else low
        bounds = np.asarray(ranges, dtype=np.float64).reshape(added, 2)
        return self._add(added, new, bounds[:, 0], bounds[:, 1], True, flat, digits)

    def _add(self, added: int, labels: list[Hashable] | None, lower: np.ndarray,
             upper: np.ndarray, integer: bool, weights: np.ndarray,
             digits: np.ndarray) -> np.ndarray:
        start = self._variables.count
        self._variables.append_labels(added, labels)
        self._variables.append(lower, upper, integer, weights, digits)
        self._built.clear()
        return np.arange(start, start + added, dtype=np.int64)

    def ids(self, labels: Any) -> np.ndarray:
        """The ids of `labels`, in their order (KeyError for an unknown one)."""
        return self._variables.ids(labels)

    @property
    def labels(self) -> list[Hashable]:
        """Every variable's label, in id order."""
        return self._variables.label_list()

    @property
    def num_variables(self) -> int:
        return self._variables.count

    @property
    def num_digits(self) -> int:
        """Binary variables handed to a sampler: the variables' digits and
        the blocks' slack digits."""
        return self._variables.digit_count + self._slacks()[1]

    # -- objective and constraints -----------------------------------------

    def add_objective(self, linear: Any = None, quadratic: Any = None,
                      constant: Any = 0.0) -> None:
        """Adds terms to the objective: linear = (ids, coefs), quadratic =
        (rows, cols, coefs) in any order (repeats are summed, either
        triangle), and a constant. Calls accumulate."""
        terms = self._objective.read(self._variables.count, linear, quadratic, constant)
        self._objective.add(*terms)
        self._built.clear()

    def add_constraints(self, name: str, indptr: Any, indices: Any, coefs: Any,
                        lower: Any, upper: Any, weight: Any = 1.0) -> None:
        """Adds a named block of rows lower <= a.x <= upper, given as
        compressed sparse rows over variable ids. A row whose bounds meet is
        penalised as penalty_eq does, the others with slacks as penalty_ineq
        does; `weight` is a number or one per row."""
        if not isinstance(name, str):
            raise TypeError(f"name must be a str, not {type(name).__name__}")
        if name in self._blocks:
            raise ValueError(f"name: a block {name!r} already exists")
        rows = read_rows(self._variables.count, indptr, indices, coefs)
        low = checks.per_item("lower", lower, len(rows), finite=False)
        high = checks.per_item("upper", upper, len(rows), finite=False)
        _check_bounds(low, high)
        weights = checks.weight_vector("weight", weight, len(rows))
        block = Block(name, rows, low, high, weights, self._variables)
        # Rows that no assignment meets, or coefficients the slacks cannot
        # follow, are refused now, before the block joins the model.
        block.penalty(weights, self._variables.digit_count + self._slacks()[1])
        self._blocks[name] = block
        self._built.clear()

    def add_one_hot(self, name: str, groups: Any, weight: Any = 1.0) -> None:
        """Adds a block of rows 'exactly one of each group is 1'; groups is a
        two-dimensional array of ids, one group a row."""
        table = checks.variable_ids("groups", groups, self._variables.count, ndim=2)
        count, size = table.shape
        self.add_constraints(name, np.arange(0, count * size + 1, size) if size else
                             np.zeros(count + 1, dtype=np.int64),
                             table.ravel(), np.ones(table.size), 1.0, 1.0, weight)

    @property
    def blocks(self) -> dict[str, tuple[int, int]]:
        """Each block's name and its rows: (equalities, inequalities)."""
        return {name: block.kinds() for name, block in self._blocks.items()}

    # -- to a sampler --------------------------------------------------------

    def _weights(self, weights: Mapping[str, Any] | None) -> dict[str, np.ndarray]:
        chosen = {name: block.weights for name, block in self._blocks.items()}
        if weights is None:
            return chosen
        if not isinstance(weights, Mapping):
            raise TypeError(f"weights must be a dict from block names to weights, "
                            f"not {type(weights).__name__}")
        for name, value in weights.items():
            if name not in self._blocks:
                raise KeyError(name)
            chosen[name] = checks.weight_vector(f"weights[{name!r}]", value,
                                                len(self._blocks[name].rows))
        return chosen

    def _slacks(self) -> tuple[list[int], int]:
        """Each block's first slack digit, and the slack digits in all."""
        starts, total = [], 0
        base = self._variables.digit_count
        for block in self._blocks.values():
            starts.append(base + total)
            total += block.slack_count
        return starts, total

    def _objective_form(self) -> tuple[veltranefunc.Quad, float]:
        if "objective" not in self._built:
            rows, cols, coefs, constant = self._objective.build(self._variables)
            self._built["objective"] = (veltranefunc_arrays.quad_fromcoo(rows, cols, coefs),
                                        constant)
        return self._built["objective"]

    def _penalty_forms(self, chosen: dict[str, np.ndarray]
                       ) -> tuple[list[veltranefunc.Quad], float]:
        starts, _ = self._slacks()
        forms: list[veltranefunc.Quad] = []
        constants = []
        for (name, block), start in zip(self._blocks.items(), starts):
            block_forms, constant = block.penalty(chosen[name], start)
            forms.extend(block_forms)
            constants.append(constant)
        return forms, math.fsum(constants)

    def to_quad(self, weights: Mapping[str, Any] | None = None
                ) -> tuple[veltranefunc.Quad, float]:
        """The penalised model as (Quad over binary digits, offset)."""
        # A Quad can be changed by its holder: the caller gets its own.
        form, offset = self._total(weights)
        return veltranefunc_arrays.add_quad_list([form], [1.0]), offset

    def _total(self, weights: Mapping[str, Any] | None) -> tuple[veltranefunc.Quad, float]:
        chosen = self._weights(weights)
        key = b"".join(w.tobytes() for w in chosen.values())
        cached = self._built.get("total")
        if cached is not None and cached[0] == key:
            return cached[1]
        objective, constant = self._objective_form()
        forms, penalty_constant = self._penalty_forms(chosen)
        total = veltranefunc_arrays.add_quad_list([objective, *forms], [1.0] * (1 + len(forms)))
        result = (total, math.fsum((constant, penalty_constant)))
        # Kept for the next call with the same weights (decode, energies).
        self._built["total"] = (key, result)
        return result

    def to_vectors(self, weights: Mapping[str, Any] | None = None
                   ) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray, float]:
        """(linear, rows, cols, coefs, offset): linear has one bias per binary
        digit 0 ... num_digits-1, and (rows, cols, coefs) the products."""
        form, offset = self._total(weights)
        size = self.num_digits
        names, linear, rows, cols, coefs = veltranefunc_arrays.quad_tovectors(
            form, range(size))
        if len(names) == size:
            # Every digit has a term: positions among the names are digits.
            return (np.asarray(linear), np.asarray(rows), np.asarray(cols), np.asarray(coefs),
                    offset)
        names = np.asarray(names, dtype=np.int64)
        full = np.zeros(size, dtype=np.float32)
        full[names] = np.asarray(linear)
        return (full, names[np.asarray(rows, dtype=np.int64)],
                names[np.asarray(cols, dtype=np.int64)], np.asarray(coefs), offset)

    def to_bqm(self, weights: Mapping[str, Any] | None = None, labels: bool = False) -> Any:
        """A dimod.BinaryQuadraticModel whose offset holds every constant.

        Its variables are the digits 0 ... num_digits-1: a binary takes one,
        an integer as many as its digits, in the order they were added, and
        the blocks' slack digits come last. With labels=True a binary is
        named by its label, an integer's digit d by (label, d) and a slack
        digit by (block, row, d)."""
        import dimod

        linear, rows, cols, coefs, offset = self.to_vectors(weights)
        order = self.digit_names() if labels else None
        return dimod.BinaryQuadraticModel.from_numpy_vectors(
            linear, (rows, cols, coefs), offset, dimod.BINARY, variable_order=order)

    def digit_names(self) -> list[Hashable]:
        """The name to_bqm(labels=True) gives each binary digit, in order."""
        if "names" not in self._built:
            self._built["names"] = storage.digit_names(self._variables, self._blocks,
                                                      self._slacks()[1])
        return self._built["names"]

    def _names_index(self) -> dict[Hashable, int]:
        if "names_index" not in self._built:
            names = self.digit_names()
            self._built["names_index"] = dict(zip(names, range(len(names))))
        return self._built["names_index"]

    # -- reading answers --------------------------------------------------------

    def _digits(self, samples: Any, labels: bool | None) -> np.ndarray:
        return read_samples(samples, self.num_digits, self._names_index, labels)

    def energies(self, samples: Any, weights: Mapping[str, Any] | None = None,
                 labels: bool | None = None) -> np.ndarray:
        """The penalised model's energy of each sample, offset included, as
        to_bqm(weights).energies would give it."""
        digits = self._digits(samples, labels)
        form, offset = self._total(weights)
        return np.asarray(veltranefunc_arrays.quad_energies(form, digits, offset))

    def decode(self, samples: Any, labels: bool | None = None) -> Decoded:
        """Every sample's variables, objective, penalty, feasibility and
        violations. `samples` is a dimod SampleSet of a model from to_bqm
        (either labelling; labels=True or False says which when both could
        be meant) or a two-dimensional 0/1 array over the binary digits."""
        digits = self._digits(samples, labels)
        values = self._values(digits)
        objective, constant = self._objective_form()
        forms, penalty_constant = self._penalty_forms(self._weights(None))
        penalty = veltranefunc_arrays.add_quad_list(forms, [1.0] * len(forms))
        readable = np.ascontiguousarray(values, dtype=np.float64)
        violations = {name: block.violations(readable) for name, block in self._blocks.items()}
        feasible = np.ones(len(digits), dtype=bool)
        for rows in violations.values():
            feasible &= ~rows.any(axis=1)
        return Decoded(
            values,
            np.asarray(veltranefunc_arrays.quad_energies(objective, digits, constant)),
            np.asarray(veltranefunc_arrays.quad_energies(penalty, digits, penalty_constant)),
            violations, feasible)

    def _values(self, digits: np.ndarray) -> np.ndarray:
        variables = self._variables
        if not variables.has_integers:
            return digits[:, variables.first].astype(np.int8)
        values = np.empty((len(digits), variables.count), dtype=np.int64)
        binary = np.flatnonzero(~variables.integer)
        values[:, binary] = digits[:, variables.first[binary]]
        integer = np.flatnonzero(variables.integer)
        values[:, integer] = variables.lower[integer].astype(np.int64)
        with_digits = integer[variables.digits[integer] > 0]
        if len(with_digits):
            counts = variables.digits[with_digits]
            columns = (np.repeat(variables.first[with_digits], counts)
                       + np.arange(int(counts.sum())) - np.repeat(
                           np.cumsum(counts) - counts, counts))
            weighted = digits[:, columns].astype(np.int64) * variables.weights[columns].astype(np.int64)
            starts = np.cumsum(counts) - counts
            values[:, with_digits] += np.add.reduceat(weighted, starts, axis=1)
        return values

    # -- kept and compared --------------------------------------------------------

    def save(self, path: Any) -> None:
        """Writes the model to one file (numpy's .npz), which Model.load reads."""
        storage.save(path, self._state())

    @classmethod
    def load(cls, path: Any) -> "Model":
        """The model that save wrote to `path`."""
        return cls._from_state(storage.load(path))

    def _state(self) -> dict[str, Any]:
        return storage.model_state(self._variables, self._objective, self._blocks)

    @classmethod
    def _from_state(cls, state: dict[str, Any]) -> "Model":
        model = cls()
        storage.restore(model, state)
        return model

    def __reduce__(self) -> tuple[Any, ...]:
        return (Model._from_state, (self._state(),))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Model):
            return NotImplemented
        return storage.states_equal(self._state(), other._state())

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        variables = self._variables
        integers = int(variables.integer.sum())
        parts = [f"{variables.count} variables ({variables.count - integers} binary, "
                 f"{integers} integer)", f"{self.num_digits} digits"]
        blocks = ", ".join(f"{name!r}: {eq + ineq} rows ({eq} eq, {ineq} ineq)"
                           for name, (eq, ineq) in self.blocks.items())
        parts.append("blocks {" + blocks + "}")
        return "Model(" + ", ".join(parts) + ")"


def _check_bounds(lower: np.ndarray, upper: np.ndarray) -> None:
    for name, values in (("lower", lower), ("upper", upper)):
        nan = np.isnan(values)
        if nan.any():
            raise ValueError(f"{name}[{int(np.argmax(nan))}] is NaN")
    for name, values, wrong in (("lower", lower, np.inf), ("upper", upper, -np.inf)):
        bad = values == wrong
        if bad.any():
            raise ValueError(f"{name}[{int(np.argmax(bad))}] = {wrong}: no value can meet it")
    crossed = lower > upper
    if crossed.any():
        row = int(np.argmax(crossed))
        raise ValueError(f"row {row}: lower bound {lower[row]} is above upper bound {upper[row]}")
