"""Literal transcriptions of the in-place walks that add_lin and add_quad
reproduce: a working copy of the first operand into which the second one is
inserted, entries shifting as they come and go. Every list access is checked
as the module checks it, so a failure carries the same message."""

import math

from helpers import f32, index_error

NAN, INF = math.nan, math.inf


class OutOfRange(Exception):
    pass


def at(values, i):
    if not 0 <= i < len(values):
        raise OutOfRange(index_error(len(values), i))
    return values[i]


def store(values, i, value):
    at(values, i)
    values[i] = value


def delete(values, i):
    at(values, i)
    del values[i]


def insert(values, i, value):
    if i > len(values):
        raise OutOfRange(index_error(len(values), i))
    values.insert(i, value)


def times_coef_list(a, coef_list):
    return [f32(c * a) for c in coef_list]


def add_lin(index, coef, index_, coef_, a, a_):
    if a == 0 and a_ == 0:
        return [], []
    if a == 0:
        return list(index_), times_coef_list(a_, coef_)
    if a_ == 0:
        return list(index), times_coef_list(a, coef)
    # Coefficients beyond their index list have no meaning and are ignored.
    coef, coef_ = coef[: len(index)], coef_[: len(index_)]
    r_index, r_coef = list(index), list(coef)
    i = j = 0
    while i < len(r_index) and j < len(index_):
        p, q = r_index[i], index_[j]
        if p == q:
            s = f32(f32(at(r_coef, i) * a) + f32(at(coef_, j) * a_))
            if s == 0:
                delete(r_index, i)
                delete(r_coef, i)
            else:
                store(r_coef, i, s)
                i += 1
            j += 1
        elif p < q:
            store(r_coef, i, f32(at(r_coef, i) * a))
            i += 1
        else:
            insert(r_index, i, q)
            insert(r_coef, i, f32(at(coef_, j) * a_))
            i += 1
            j += 1
    if i < len(r_index):
        for k in range(i, len(r_index)):
            store(r_coef, k, f32(at(r_coef, k) * a))
    elif j < len(index_):
        r_index.extend(index_[j:])
        for k in range(j, len(index_)):
            r_coef.append(f32(at(coef_, k) * a_))
    return r_index, r_coef


def times_quad(a, quad):
    index, cols, coefs = quad
    return list(index), [list(r) for r in cols], [times_coef_list(a, r) for r in coefs]


def add_quad(quad, quad_, a, a_):
    """quad and quad_ are (index_list, index_list_list, coef_list_list)."""
    index, cols, coefs = quad
    index_, cols_, coefs_ = quad_
    if (not index and not index_) or (a == 0 and a_ == 0):
        return [], [], []
    if not index or a == 0:
        return times_quad(a_, quad_)
    if not index_ or a_ == 0:
        return times_quad(a, quad)
    # Rows beyond the row index list have no meaning and are ignored.
    n = len(index)
    r_index = list(index)
    r_cols = [list(r) for r in cols[:n]]
    r_coefs = [list(r) for r in coefs[:n]]
    i = j = 0
    while i < len(r_index) or j < len(index_):
        if i < len(r_index) and j < len(index_) and r_index[i] == index_[j]:
            row = add_lin(list(at(r_cols, i)), list(at(r_coefs, i)),
                          list(at(cols_, j)), list(at(coefs_, j)), a, a_)
            store(r_cols, i, row[0])
            store(r_coefs, i, row[1])
            j += 1
        elif j == len(index_) or (i < len(r_index) and r_index[i] < index_[j]):
            store(r_coefs, i, times_coef_list(a, at(r_coefs, i)))
        else:
            insert(r_index, i, index_[j])
            insert(r_cols, i, list(at(cols_, j)))
            insert(r_coefs, i, times_coef_list(a_, at(coefs_, j)))
            j += 1
        i += 1
    return r_index, r_cols, r_coefs


# Coefficients and weights that the equivalence checks draw from: signed
# zeros, NaN, infinities, a subnormal and values near the largest float32.
VALUES = [1.0, -1.0, 2.0, -2.0, 0.5, -0.5, 0.0, -0.0, 0.1, -0.3, 3.0, -3.0,
          INF, -INF, NAN, 1e-45, 3e38, -3e38]
WEIGHTS = [1.0, -1.0, 2.0, -2.0, 0.5, 3.0, -3.0, f32(0.1), 0.0, -0.0, NAN, INF]


def any_nan(result):
    """Which NaN an operation on two NaNs yields is the hardware's choice
    (and the compiler's, which may swap the operands of a sum): every NaN
    pattern compares as one."""
    if isinstance(result, str):
        return result
    nan = {b for b in result[1] if b & 0x7F800000 == 0x7F800000 and b & 0x7FFFFF}
    return result[0], ["nan" if b in nan else b for b in result[1]]
