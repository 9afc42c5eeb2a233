"""How long the scheduling model is to write: examples/scheduling.py's
build() (a Model) against the same model written with dimod's
ConstrainedQuadraticModel (below), each with the function that reads the
integers back from a sample set.

The dimod version is checked first: over the whole box, its feasible points
and objective are the example's. Lines are counted two ways: physical lines
of code (no blank lines, comments or docstrings) and statements (a wrapped
call is one), the second being indifferent to line length.

Run: PYTHONPATH=<build dir> python benchmarks/scheduling_lines.py
"""

import ast
import inspect
import itertools
import math
import os
import sys
import textwrap

import dimod
from dwave.samplers import SimulatedAnnealingSampler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import scheduling as ours  # noqa: E402


def build_cqm():
    """The example's model in dimod's own terms, to a BQM and its inverse.
    cqm_to_bqm takes integers from 0 only, so each count is its lower bound
    plus such an integer."""
    x = [lo + dimod.Integer(v, upper_bound=hi - lo)
         for v, (lo, hi) in enumerate(zip(ours.LOWER, ours.UPPER))]
    cqm = dimod.ConstrainedQuadraticModel()
    cqm.set_objective(dimod.quicksum(f * c * c - p * c for f, p, c in
                                     zip(ours.FALLOFF, ours.PROFIT, x)) + ours.SHARED * x[2] * x[3])
    for row, lo, hi in zip(ours.ROWS, ours.ROW_LOWER, ours.ROW_UPPER):
        total = dimod.quicksum(a * c for a, c in zip(row, x) if a)
        if hi != math.inf:
            cqm.add_constraint(total <= hi)
        if lo != -math.inf:
            cqm.add_constraint(total >= lo)
    bqm, invert = dimod.cqm_to_bqm(cqm, lagrange_multiplier=ours.PENALTY)
    return cqm, bqm, invert


def decode_cqm(sampleset, invert):
    """The counts of every sample (dimod gives no slacks back)."""
    return [[lo + invert(s)[v] for v, lo in enumerate(ours.LOWER)] for s in sampleset.samples()]


def decode_ours(sampleset, model):
    """The counts of every sample (the model reads its own slacks)."""
    return model.decode(sampleset).values


def body(function):
    """The function's body as a module, its docstring left out."""
    tree = ast.parse(textwrap.dedent(inspect.getsource(function))).body[0]
    statements = tree.body
    if isinstance(statements[0], ast.Expr) and isinstance(statements[0].value, ast.Constant):
        statements = statements[1:]
    return statements


def physical_lines(function):
    lines = set()
    for statement in body(function):
        for node in ast.walk(statement):
            if hasattr(node, "lineno"):
                lines.update(range(node.lineno, node.end_lineno + 1))
    return len(lines)


def statements(function):
    return sum(isinstance(node, ast.stmt) for s in body(function) for node in ast.walk(s))


def check_same_model():
    cqm, bqm, invert = build_cqm()
    sampleset = SimulatedAnnealingSampler().sample(bqm, num_reads=20, seed=1)
    for x in decode_cqm(sampleset, invert):
        assert all(lo <= c <= hi for c, lo, hi in zip(x, ours.LOWER, ours.UPPER)), x
    box = itertools.product(*(range(lo, hi + 1) for lo, hi in zip(ours.LOWER, ours.UPPER)))
    for x in box:
        point = {v: c - lo for v, (c, lo) in enumerate(zip(x, ours.LOWER))}
        assert cqm.check_feasible(point) == ours.feasible(x), x
        assert math.isclose(cqm.objective.energy(point), ours.objective(x)), x


def main():
    check_same_model()
    print("the dimod version is the example's model (every point of the box), and decodes")
    sides = {"ours (build, decode_ours)": (ours.build, decode_ours),
             "dimod CQM (build_cqm, decode_cqm)": (build_cqm, decode_cqm)}
    counts = {}
    for name, functions in sides.items():
        counts[name] = (sum(physical_lines(f) for f in functions),
                        sum(statements(f) for f in functions))
        print(f"  {name:36} {counts[name][0]:3d} lines {counts[name][1]:3d} statements")
    (ours_lines, ours_statements), (their_lines, their_statements) = counts.values()
    met = ours_lines <= their_lines
    print(f"  ours no more lines than dimod's: {'met' if met else 'NOT MET'} "
          f"({ours_lines} against {their_lines}; statements {ours_statements} against "
          f"{their_statements})")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
