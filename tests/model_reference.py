"""A model in plain Python, for checking Model: random models of integer
data, built into a Model and evaluated here term by term with exact integer
arithmetic (penalties as penalty_eq and penalty_ineq define them)."""

from __future__ import annotations

import math
import random
from dataclasses import dataclass, field
from typing import Any

import numpy as np

INF = math.inf


def digit_weights(span: int) -> list[int]:
    """layout_bin's digits for a range of `span`: 1, 2, 4, ... and a last
    weight that makes the largest sum exactly span."""
    count = span.bit_length()
    if count == 0:
        return []
    return [1 << d for d in range(count - 1)] + [span - ((1 << (count - 1)) - 1)]


@dataclass
class Block:
    name: str
    rows: list[list[tuple[int, int]]]  # (variable id, coefficient)
    lower: list[float]
    upper: list[float]
    weights: list[int]


@dataclass
class Spec:
    labels: list[Any]
    bounds: list[tuple[int, int] | None]  # None: a binary
    linear: list[tuple[int, int]] = field(default_factory=list)
    quadratic: list[tuple[int, int, int]] = field(default_factory=list)
    constant: int = 0
    blocks: list[Block] = field(default_factory=list)

    def digits(self) -> list[list[int]]:
        """Each variable's digit weights, in id order."""
        return [[1] if b is None else digit_weights(b[1] - b[0]) for b in self.bounds]

    def lower(self, variable: int) -> int:
        bound = self.bounds[variable]
        return 0 if bound is None else bound[0]


def random_spec(seed: int, labels: str = "str", integers: bool = True,
                inequalities: bool = True) -> Spec:
    rng = random.Random(seed)
    count = rng.randint(2, 6)
    names = {
        "str": [f"x{i}" for i in range(count)],
        "tuple": [(i % 2, f"v{i}") for i in range(count)],
        "int": [10 * i + 3 for i in range(count)],
        "mixed": [[f"s{i}", (i, i), i * 7, 2.5 + i][i % 4] for i in range(count)],
        "plain": None,
    }[labels]
    bounds: list[tuple[int, int] | None] = []
    for _ in range(count):
        if integers and rng.random() < 0.4:
            low = rng.randint(-3, 3)
            bounds.append((low, low + rng.choice([0, 1, 2, 3, 5, 6])))
        else:
            bounds.append(None)
    spec = Spec(names if names is not None else list(range(count)), bounds)
    spec.linear = [(rng.randrange(count), rng.randint(-4, 4)) for _ in range(rng.randint(0, 5))]
    spec.quadratic = [(rng.randrange(count), rng.randrange(count), rng.randint(-4, 4))
                      for _ in range(rng.randint(0, 8))]
    spec.constant = rng.randint(-5, 5)
    point = [rng.randint(*b) if b else rng.randint(0, 1) for b in bounds]
    for number in range(rng.randint(1, 3)):
        rows, lower, upper = [], [], []
        for _ in range(rng.randint(1, 3)):
            members = sorted(rng.sample(range(count), rng.randint(1, min(3, count))))
            row = [(v, rng.choice([-2, -1, 1, 1, 2, 3])) for v in members]
            value = sum(a * point[v] for v, a in row)
            if not inequalities or rng.random() < 0.4:
                lower.append(value)
                upper.append(value)
            else:
                lower.append(rng.choice([-INF, value - rng.randint(0, 2)]))
                upper.append(rng.choice([INF, value + rng.randint(0, 3)]))
            rows.append(row)
        spec.blocks.append(Block(f"block{number}", rows, lower, upper,
                                 [rng.randint(1, 4) for _ in rows]))
    return spec


def build(spec: Spec, model_class: Any) -> Any:
    """The spec as a Model, variables added in runs of one kind."""
    model = model_class()
    for variable, (label, bound) in enumerate(zip(spec.labels, spec.bounds)):
        if bound is None:
            model.add_binaries([label])
        else:
            model.add_integers([label], bound[0], bound[1])
    model.add_objective(
        linear=([v for v, _ in spec.linear], [float(a) for _, a in spec.linear]),
        quadratic=([r for r, _, _ in spec.quadratic], [c for _, c, _ in spec.quadratic],
                   [float(a) for _, _, a in spec.quadratic]),
        constant=float(spec.constant))
    for block in spec.blocks:
        indptr = [0]
        indices, coefs = [], []
        for row in block.rows:
            indices += [v for v, _ in row]
            coefs += [float(a) for _, a in row]
            indptr.append(len(indices))
        model.add_constraints(block.name, indptr, indices, coefs, block.lower, block.upper,
                              block.weights)
    return model


@dataclass
class Evaluation:
    values: list[int]
    objective: int
    penalty: int
    violations: dict[str, list[float]]


def slack_span(row: list[tuple[int, int]], spec: Spec, lower: float, upper: float
               ) -> tuple[str, int, int]:
    """How penalty_ineq treats a row over digits: ("free" | "equal" |
    "upper" | "lower", its target, the slack's span)."""
    least = sum(a * spec.lower(v) + min(0, a) * sum(w) for (v, a), w in
                zip(row, (spec.digits()[v] for v, _ in row)))
    greatest = sum(a * spec.lower(v) + max(0, a) * sum(w) for (v, a), w in
                   zip(row, (spec.digits()[v] for v, _ in row)))
    if lower <= least and upper >= greatest:
        return "free", 0, 0
    low, high = int(max(lower, least)), int(min(upper, greatest))
    if low == high:
        return "equal", low, 0
    if upper < greatest:
        return "upper", high, high - low
    return "lower", low, high - low


def evaluate(spec: Spec, sample: list[int]) -> Evaluation:
    """A sample over the model's digits (variables' digits, then slacks),
    evaluated term by term."""
    digits = spec.digits()
    position, values = 0, []
    for variable, weights in enumerate(digits):
        values.append(spec.lower(variable) + sum(
            w * sample[position + d] for d, w in enumerate(weights)))
        position += len(weights)
    objective = spec.constant + sum(a * values[v] for v, a in spec.linear) + sum(
        a * values[r] * values[c] for r, c, a in spec.quadratic)
    penalty = 0
    violations = {}
    for block in spec.blocks:
        broken = []
        for row, low, high, weight in zip(block.rows, block.lower, block.upper, block.weights):
            total = sum(a * values[v] for v, a in row)
            broken.append(max(low - total, 0) + max(total - high, 0))
            if low == high:
                penalty += weight * (total - low) ** 2
                continue
            kind, target, span = slack_span(row, spec, low, high)
            if kind == "equal":
                penalty += weight * (total - target) ** 2
            elif kind != "free":
                slack = sum(w * sample[position + d] for d, w in enumerate(digit_weights(span)))
                position += len(digit_weights(span))
                signed = slack if kind == "upper" else -slack
                penalty += weight * (total + signed - target) ** 2
        violations[block.name] = broken
    return Evaluation(values, objective, penalty, violations)


def random_samples(width: int, count: int, seed: int) -> np.ndarray:
    return np.random.default_rng(seed).integers(0, 2, size=(count, width), dtype=np.int8)
