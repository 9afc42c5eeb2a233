"""Shared by the constraint tests: rows as compressed sparse rows, forms
compared by their bits, forms evaluated at an assignment."""

import math
import textwrap
from fractions import Fraction

from helpers import bits, outcome_under_address_limit


def csr(rows):
    """(indptr, indices, coefs) of rows given as lists of (index, coef)."""
    indptr, indices, coefs = [0], [], []
    for row in rows:
        for index, coef in row:
            indices.append(index)
            coefs.append(coef)
        indptr.append(len(indices))
    return indptr, indices, coefs


def coef_bits(c):
    # Which NaN an operation on NaNs gives is the hardware's choice; every
    # other value, -0.0 included, is compared by its bits.
    return "nan" if math.isnan(c) else bits(c)


def form_bits(quad):
    return (quad.index_list, quad.index_list_list,
            [[coef_bits(c) for c in row] for row in quad.coef_list_list])


def energy(quad, ones):
    """The form's exact value with the binary variables in `ones` set to 1."""
    total = Fraction(0)
    for row, cols, coefs in zip(quad.index_list, quad.index_list_list, quad.coef_list_list):
        if row in ones:
            total += sum(Fraction(c) for col, c in zip(cols, coefs) if col in ones)
    return total


def run_limited(setup, call, margin):
    """What `call` gives in a child process whose address space is what it
    has mapped after `setup`, plus `margin` bytes; the child names the
    sibling module va."""
    return outcome_under_address_limit("va = vfa\n" + textwrap.dedent(setup), call, margin)
