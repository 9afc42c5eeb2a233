"""The constraint kernels against the roads they replace.

1. One inequality over 800 binaries, integer coefficients in [-400, 400],
   one upper bound: penalty_ineq (form and constant) against dimod's
   add_linear_inequality_constraint on an empty model (log2 slack).
   Target: at most 0.2x.
2. A multi-dimensional knapsack's constraints: 50 dense capacity
   inequalities over 1000 binary items (integer weights in [1, 100], each
   capacity half the row's total, log2 slacks): penalty_ineq against the
   composed road (a Lin and a pow_cond_bin per row, its slack digits
   appended by hand, then add_quad_list) and against dimod's
   add_linear_inequality_constraint per constraint.
3. The knapsack's rows as equalities: penalty_eq against the composed road.

Every ratio is of medians over rounds in which the roads take turns.

Run: PYTHONPATH=<build dir> python benchmarks/bench_constraints.py
"""

import math

import numpy as np

from common import alternating_medians, report
import veltranefunc as vf
import veltranefunc_arrays as va

try:
    import dimod
except ImportError:  # the dimod ratios are left out
    dimod = None


def one_inequality(rng):
    coefs = rng.integers(-400, 401, 800)
    return np.array([0, 800]), np.arange(800), coefs, [-math.inf], [1000]


def knapsack(rng, items=1000, constraints=50):
    weights = rng.integers(1, 101, (constraints, items))
    indptr = np.arange(0, items * constraints + 1, items)
    indices = np.tile(np.arange(items), constraints)
    capacity = weights.sum(axis=1) // 2
    return indptr, indices, weights.ravel(), [-math.inf] * constraints, list(capacity)


def formed_rows(indptr, indices, coefs, upper, slack_layout):
    """The equality rows with their slack digits appended, as a user of the
    composed road writes them: (indices, coefs, rhs) per row."""
    index_binindptr, variable_A, _ = slack_layout
    rows = []
    for i in range(len(indptr) - 1):
        digits = range(index_binindptr[i], index_binindptr[i] + len(variable_A[i]))
        rows.append((np.concatenate([indices[indptr[i]:indptr[i + 1]], list(digits)]),
                     np.concatenate([coefs[indptr[i]:indptr[i + 1]], variable_A[i]]),
                     float(upper[i])))
    return rows


def composed(rows):
    squares = [vf.pow_cond_bin(vf.Lin(index, coef), -rhs) for index, coef, rhs in rows]
    constant = math.fsum(rhs * rhs for _, _, rhs in rows)
    return va.add_quad_list(squares, [1.0] * len(rows)), constant


def dimod_road(indptr, indices, coefs, upper):
    bqm = dimod.BinaryQuadraticModel("BINARY")
    for i in range(len(indptr) - 1):
        terms = list(zip(indices[indptr[i]:indptr[i + 1]].tolist(),
                         coefs[indptr[i]:indptr[i + 1]].tolist()))
        bqm.add_linear_inequality_constraint(terms, lagrange_multiplier=1.0, label=f"c{i}",
                                             ub=int(upper[i]))
    return bqm


def compare(title, arrays, repeat, targets):
    indptr, indices, coefs, lower, upper = arrays
    start = int(indices.max()) + 1
    n = len(indptr) - 1
    ours = lambda: va.penalty_ineq(indptr, indices, coefs, lower, upper, [1.0] * n, start)
    _, _, slack_layout = ours()
    rows = formed_rows(indptr, indices, coefs, upper, slack_layout)
    calls = {"penalty_ineq": ours, "composed": lambda: composed(rows)}
    if dimod is not None:
        calls["dimod"] = lambda: dimod_road(indptr, indices, coefs, upper)
    medians = alternating_medians(calls, repeat)
    print(f"{title}: penalty_ineq {medians['penalty_ineq'] * 1e3:.2f} ms")
    for name, target in targets.items():
        if name in medians:
            print(f"  {name} {medians[name] * 1e3:.2f} ms")
            report(f"penalty_ineq / {name}", medians["penalty_ineq"] / medians[name], target)


def compare_equalities(arrays, repeat):
    indptr, indices, coefs, _, upper = arrays
    n = len(indptr) - 1
    coefs = coefs.astype(np.float32)
    rows = [(indices[indptr[i]:indptr[i + 1]], coefs[indptr[i]:indptr[i + 1]], float(upper[i]))
            for i in range(n)]
    calls = {"penalty_eq": lambda: va.penalty_eq(indptr, indices, coefs, upper, [1.0] * n),
             "composed": lambda: composed(rows)}
    medians = alternating_medians(calls, repeat)
    print(f"knapsack rows as equalities: penalty_eq {medians['penalty_eq'] * 1e3:.2f} ms, "
          f"composed {medians['composed'] * 1e3:.2f} ms")
    report("penalty_eq / composed", medians["penalty_eq"] / medians["composed"], 1.0)


def main():
    rng = np.random.default_rng(11)
    compare("one inequality over 800 binaries", one_inequality(rng), 15,
            {"dimod": 0.2, "composed": 1.0})
    arrays = knapsack(rng)
    compare("50 capacity inequalities over 1000 items", arrays, 5,
            {"dimod": 0.2, "composed": 1.0})
    compare_equalities(arrays, 5)


if __name__ == "__main__":
    main()
