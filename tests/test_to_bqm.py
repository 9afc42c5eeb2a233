"""to_bqm (veltranefunc_arrays): a form over binary indices and its constant
handed to dimod as one BinaryQuadraticModel."""

import itertools
import math
import os
import random
import subprocess
import sys
import textwrap

import numpy as np
import pytest

from helpers import quad_tuple
from todict_cases import random_export_case
from veltranefunc import Lin, Quad, pow_cond_bin, quad_todict
from veltranefunc_arrays import quad_tovectors, to_bqm

dimod = pytest.importorskip("dimod")


def objective(quad, names, sample):
    """The form's value on a binary assignment of its names, in float64."""
    return sum(coef * sample[r] * sample[c] for (r, c), coef in quad_todict(quad, names).items())


def code(pair):
    return (pair[0] << 40) | pair[1]


NAMINGS = {
    "pairs": lambda pairs: pairs,
    "plain": lambda pairs: [code(p) for p in pairs],
    "plain array": lambda pairs: np.array([code(p) for p in pairs], np.uint64),
    "pairs array": lambda pairs: np.array(pairs, np.int64),
}


@pytest.mark.parametrize("naming", NAMINGS.values(), ids=NAMINGS.keys())
@pytest.mark.parametrize("seed", range(8))
def test_energies_are_the_objective_plus_the_offset(naming, seed):
    rng = random.Random(seed)
    quad, pairs = random_export_case(rng)
    names = naming(pairs)
    offset = rng.choice((0.0, 2.5, -7.0))
    bqm = to_bqm(quad, names, offset)
    assert isinstance(bqm, dimod.BinaryQuadraticModel)
    assert bqm.vartype is dimod.BINARY
    assert bqm.offset == offset
    # the variables are the names the form uses, as the vectors name them
    reference_names = [list(p) for p in pairs]
    used = {name for key in quad_todict(quad, reference_names) for name in key}
    as_labels = (lambda p: p) if naming in (NAMINGS["pairs"], NAMINGS["pairs array"]) else code
    assert set(bqm.variables) == {as_labels(p) for p in used}
    for _ in range(10):
        value = {p: rng.randrange(2) for p in used}
        sample = {as_labels(p): b for p, b in value.items()}
        expected = objective(quad, reference_names, value) + offset
        assert math.isclose(bqm.energy(sample), expected, rel_tol=1e-12, abs_tol=1e-9)


def test_the_constant_of_a_square_travels():
    # (x0 + 2 x1 + 3 x2 - 4)^2: pow_cond_bin drops the constant 16, to_bqm puts it back
    a, c = [1.0, 2.0, 3.0], 4.0
    bqm = to_bqm(pow_cond_bin(Lin([0, 1, 2], a), -c), range(3), offset=c * c)
    for bits in itertools.product((0, 1), repeat=3):
        penalty = (sum(ai * b for ai, b in zip(a, bits)) - c) ** 2
        assert bqm.energy(dict(enumerate(bits))) == penalty


LABELS = {
    # plain names 0..n-1 are dimod's own indices
    "plain from zero": ([0, 1, 2], [0, 1, 2]),
    "plain, shifted": ([10, 11, 12], [10, 11, 12]),
    "plain, with a gap": ([0, 1, 3], [0, 1, 3]),
    "plain, descending": ([2, 1, 0], [0, 1, 2]),
    "pairs": ([[0, 0], [0, 1], [1, 0]], [(0, 0), (0, 1), (1, 0)]),
}


@pytest.mark.parametrize("names, labels", LABELS.values(), ids=LABELS.keys())
def test_labels_are_the_names(names, labels):
    bqm = to_bqm(pow_cond_bin(Lin([0, 1, 2], [1.0, 1.0, 1.0]), -1.0), names)
    assert list(bqm.variables) == labels
    assert all(type(v) is type(labels[0]) for v in bqm.variables)
    assert bqm.linear == {v: -1.0 for v in labels}
    assert bqm.quadratic == {(u, v): 2.0 for u, v in itertools.combinations(labels, 2)}


def test_same_model_as_the_vectors_give_dimod():
    quad, pairs = random_export_case(random.Random(3))
    variables, linear, rows, cols, coefs = quad_tovectors(quad, pairs)
    by_hand = dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (rows, cols, coefs), 1.5, "BINARY", variable_order=variables)
    assert to_bqm(quad, pairs, 1.5) == by_hand


def test_an_empty_form_keeps_its_offset():
    bqm = to_bqm(Quad([], [], []), [], 3.0)
    assert bqm.num_variables == 0 and bqm.offset == 3.0


ERRORS = {
    "names too short": (
        lambda q: to_bqm(q, [0, 1]), ValueError,
        "names has no name for binary index 2: it has 2 entries"),
    "a name of one number": (
        lambda q: to_bqm(q, [[0, 0], [1], [0, 2]]), ValueError,
        "names has no name for binary index 1: names[1] holds 1 number, not two"),
    "offset not a number": (
        lambda q: to_bqm(q, [0, 1, 2], "1"), TypeError,
        "argument 'offset': must be real number, not str"),
    "no names": (lambda q: to_bqm(q), TypeError,
                 "to_bqm() missing 1 required positional argument: 'names'"),
    "too many arguments": (
        lambda q: to_bqm(q, [0, 1, 2], 0.0, 1), TypeError,
        "to_bqm() takes from 2 to 3 positional arguments but 4 were given"),
    "offset twice": (
        lambda q: to_bqm(q, [0, 1, 2], 0.0, offset=1.0), TypeError,
        "to_bqm() got multiple values for argument 'offset'"),
    "a Lin": (lambda q: to_bqm(Lin([0], [1.0]), [0]), TypeError,
              "argument 'qubo': 'Lin' object cannot be converted to 'Quad'"),
}


@pytest.mark.parametrize("call, error, message", ERRORS.values(), ids=ERRORS.keys())
def test_errors(call, error, message):
    quad = pow_cond_bin(Lin([0, 1, 2], [1.0, 2.0, 3.0]), -1.0)
    before = quad_tuple(quad)
    with pytest.raises(error) as info:
        call(quad)
    assert str(info.value) == message
    assert quad_tuple(quad) == before


def test_keywords_and_signature():
    bqm = to_bqm(offset=1.0, names=[4, 5], qubo=pow_cond_bin(Lin([0, 1], [1.0, 1.0]), -1.0))
    assert bqm.offset == 1.0 and set(bqm.variables) == {4, 5}
    assert to_bqm.__text_signature__ == "(qubo, names, offset=0.0)"


def test_without_dimod_the_error_names_the_extra():
    script = textwrap.dedent("""
        import sys
        sys.modules["dimod"] = None  # as if it were not installed
        from veltranefunc import Lin, pow_cond_bin
        import veltranefunc_arrays
        quad = pow_cond_bin(Lin([0, 1], [1.0, 1.0]), -1.0)
        try:
            veltranefunc_arrays.to_bqm(quad, "ab")  # arguments are read first
        except TypeError as error:
            print("TypeError", error)
        try:
            veltranefunc_arrays.to_bqm(quad, [0, 1])
        except ImportError as error:
            print(type(error).__name__, error)
            print(type(error.__cause__).__name__)
        print(veltranefunc_arrays.quad_tovectors(quad, [0, 1])[0][1])
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                           env=env, timeout=120)
    assert child.returncode == 0, child.stderr
    assert child.stdout.splitlines() == [
        "TypeError argument 'names': a str cannot be converted into a vector",
        "ImportError to_bqm() needs dimod, an optional dependency: "
        "pip install 'veltranefunc[dimod]'",
        "ModuleNotFoundError",
        "1",
    ]


def test_importing_the_module_does_not_import_dimod():
    script = "import sys, veltranefunc_arrays; print('dimod' in sys.modules)"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                           env=env, timeout=120)
    assert child.returncode == 0, child.stderr
    assert child.stdout.split() == ["False"]
