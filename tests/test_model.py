"""Model against a plain-Python model (tests/model_reference.py) and dimod."""

from __future__ import annotations

import io
import math
import os
import pickle
import re

import numpy as np
import pytest

dimod = pytest.importorskip("dimod")

import veltranefunc_arrays
from veltranefunc_arrays import Model
from model_reference import build, evaluate, random_samples, random_spec

SEEDS = range(12)
LABEL_KINDS = ["str", "tuple", "int", "mixed", "plain"]


@pytest.fixture(params=[(seed, labels) for seed in SEEDS for labels in LABEL_KINDS[:1]]
                + [(seed, labels) for seed in range(4) for labels in LABEL_KINDS[1:]],
                ids=lambda p: f"seed{p[0]}-{p[1]}")
def case(request):
    seed, labels = request.param
    spec = random_spec(seed, labels)
    return spec, build(spec, Model)


def test_energies_equal_the_reference_and_dimod(case):
    spec, model = case
    samples = random_samples(model.num_digits, 64, seed=1)
    expected = [float(e.objective + e.penalty) for e in map(
        lambda s: evaluate(spec, s.tolist()), samples)]
    assert model.energies(samples).tolist() == expected
    bqm = model.to_bqm()
    assert bqm.energies((samples, range(model.num_digits))).tolist() == expected


def test_decode_equals_the_reference(case):
    spec, model = case
    samples = random_samples(model.num_digits, 32, seed=2)
    decoded = model.decode(samples)
    for row, sample in enumerate(samples):
        reference = evaluate(spec, sample.tolist())
        assert decoded.values[row].tolist() == reference.values
        assert decoded.objective[row] == reference.objective
        assert decoded.penalty[row] == reference.penalty
        for name, broken in reference.violations.items():
            assert decoded.violations[name][row].tolist() == broken
        assert decoded.feasible[row] == (not any(map(any, reference.violations.values())))


@pytest.mark.parametrize("labels", [False, True])
def test_decode_reads_a_sampleset_of_either_labelling(case, labels):
    spec, model = case
    bqm = model.to_bqm(labels=labels)
    samples = random_samples(model.num_digits, 16, seed=3)
    sampleset = dimod.SampleSet.from_samples_bqm((samples, model.digit_names() if labels
                                                  else range(model.num_digits)), bqm)
    decoded = model.decode(sampleset, labels=labels)
    by_digits = model.decode(np.asarray(_as_digits(model, sampleset, labels)))
    assert np.array_equal(decoded.values, by_digits.values)
    assert model.energies(sampleset, labels=labels).tolist() == sampleset.record.energy.tolist()


def _as_digits(model, sampleset, labels):
    names = model.digit_names() if labels else list(range(model.num_digits))
    where = {name: position for position, name in enumerate(sampleset.variables)}
    return sampleset.record.sample[:, [where[name] for name in names]]


def test_labels_name_the_digits():
    model = Model()
    model.add_binaries(["a", ("b", 1)])
    model.add_integers([7], 0, 5)
    model.add_constraints("cap", [0, 2], [0, 2], [1.0, 1.0], -math.inf, 4.0)
    assert model.digit_names() == ["a", ("b", 1), (7, 0), (7, 1), (7, 2),
                                   ("cap", 0, 0), ("cap", 0, 1), ("cap", 0, 2)]
    bqm = model.to_bqm(labels=True)
    assert set(bqm.variables) == set(model.digit_names())


def test_weights_per_call_equal_a_rebuilt_model():
    spec = random_spec(5, "str")
    model = build(spec, Model)
    chosen = {block.name: 2.5 * (number + 1) for number, block in enumerate(spec.blocks)}
    for block in spec.blocks:
        block.weights = [chosen[block.name]] * len(block.rows)
    rebuilt = build(spec, Model)
    for got, want in zip(model.to_vectors(chosen), rebuilt.to_vectors()):
        assert np.array_equal(got, want)
    # The model's own weights are untouched by the call.
    assert np.array_equal(model.to_vectors()[0], build(random_spec(5, "str"), Model).to_vectors()[0])


@pytest.mark.parametrize("labels", LABEL_KINDS)
def test_save_load_and_pickle_round_trip(labels, tmp_path):
    model = build(random_spec(7, labels), Model)
    path = tmp_path / "model.npz"
    model.save(path)
    loaded = Model.load(path)
    assert loaded == model and loaded.labels == model.labels
    assert pickle.loads(pickle.dumps(model)) == model
    for got, want in zip(loaded.to_vectors(), model.to_vectors()):
        assert np.array_equal(got, want)


def test_file_holds_little_beyond_the_arrays(tmp_path):
    model = Model()
    ids = model.add_binaries(20000)
    model.add_objective(quadratic=(ids[:-1], ids[1:], np.ones(len(ids) - 1)))
    model.add_one_hot("pairs", ids.reshape(-1, 2), 3.0)
    path = tmp_path / "model.npz"
    model.save(path)
    state = model._state()
    arrays = sum(a.nbytes for a in (state["lower"], state["upper"], state["integer"]))
    arrays += sum(a.nbytes for a in state["objective"].values())
    arrays += sum(a.nbytes for _, block in state["blocks"] for a in block.values())
    assert path.stat().st_size <= 1.2 * arrays


def test_equality_sees_every_part():
    def make(weight=1.0, constant=0.0, label="a"):
        model = Model()
        model.add_binaries([label, "b"])
        model.add_objective(linear=([0], [1.0]), constant=constant)
        model.add_one_hot("one", [[0, 1]], weight)
        return model
    assert make() == make()
    assert make() != make(weight=2.0)
    assert make() != make(constant=1.0)
    assert make() != make(label="c")
    assert make() != "a model"


def test_a_save_refuses_labels_it_cannot_store_and_pickle_keeps_them():
    model = Model()
    model.add_binaries([frozenset({1})])
    with pytest.raises(TypeError, match="frozenset"):
        model.save(io.BytesIO())
    assert pickle.loads(pickle.dumps(model)).labels == [frozenset({1})]


def test_load_refuses_what_is_not_a_model(tmp_path):
    path = tmp_path / "other.npz"
    np.savez(path, numbers=np.arange(3))
    with pytest.raises(ValueError, match="not a model file"):
        Model.load(path)


def test_ids_and_labels():
    model = Model()
    assert model.add_binaries(["a", "b"]).tolist() == [0, 1]
    assert model.add_integers([("k", 1)], -2, 2).tolist() == [2]
    assert model.add_binaries(2).tolist() == [3, 4]
    assert model.labels == ["a", "b", ("k", 1), 3, 4]
    assert model.ids([("k", 1), "a", 4]).tolist() == [2, 0, 4]
    with pytest.raises(KeyError, match="'zz'"):
        model.ids(["a", "zz"])


def test_plain_models_keep_no_labels():
    model = Model()
    model.add_binaries(3)
    model.add_integers(2, 0, 3)
    assert model.labels == [0, 1, 2, 3, 4]
    assert model.ids(np.array([4, 0])).tolist() == [4, 0]
    assert model._variables.labels is None
    with pytest.raises(KeyError):
        model.ids([5])


def test_one_hot_groups_and_integer_constraints():
    model = Model()
    x = model.add_binaries(6).reshape(2, 3)
    k = model.add_integers(["k"], 0, 6)
    model.add_one_hot("rows", x, 2.0)
    model.add_constraints("sum", [0, 4], [x[0, 0], x[1, 1], x[1, 2], k[0]],
                          [1.0, 1.0, 1.0, 1.0], 3.0, 3.0)
    best = dimod.ExactSolver().sample(model.to_bqm()).lowest()
    decoded = model.decode(best)
    assert decoded.feasible.all() and (decoded.penalty == 0).all()
    for values in decoded.values:
        assert values[:6].reshape(2, 3).sum(axis=1).tolist() == [1, 1]
        assert values[0] + values[4] + values[5] + values[6] == 3


def test_broken_rows_are_reported():
    model = Model()
    model.add_binaries(3)
    model.add_constraints("at most one", [0, 3], [0, 1, 2], [1.0, 1.0, 1.0], -math.inf, 1.0)
    decoded = model.decode(np.array([[1, 1, 0, 0], [1, 0, 0, 0], [1, 1, 1, 0]]))
    assert decoded.violations["at most one"].ravel().tolist() == [1.0, 0.0, 2.0]
    assert decoded.feasible.tolist() == [False, True, False]
    assert decoded.broken(2) == {"at most one": [0]}


def test_a_model_of_nothing():
    model = Model()
    assert model.to_bqm().num_variables == 0
    assert model.energies(np.zeros((2, 0), dtype=np.int8)).tolist() == [0.0, 0.0]
    assert "0 variables" in repr(model)


def test_repr_says_what_the_model_holds():
    model = Model()
    model.add_binaries(["a", "b"])
    model.add_integers(["k"], 0, 5)
    model.add_constraints("mixed", [0, 2, 4], [0, 1, 0, 2], [1.0, 1.0, 1.0, 1.0],
                          [1.0, 0.0], [1.0, 3.0])
    assert repr(model) == ("Model(3 variables (2 binary, 1 integer), 7 digits, "
                           "blocks {'mixed': 2 rows (1 eq, 1 ineq)})")


def test_the_module_imports_the_model_layer_on_first_use():
    assert "Model" in dir(veltranefunc_arrays)
    assert veltranefunc_arrays.Model is Model
    with pytest.raises(AttributeError, match="no attribute 'Nothing'"):
        veltranefunc_arrays.Nothing


def _base_model():
    model = Model()
    model.add_binaries(["a", "b", "c"])
    model.add_integers(["k"], 0, 3)
    model.add_objective(linear=([0], [1.0]))
    model.add_one_hot("one", [[0, 1]])
    return model


ERRORS = [
    (lambda m: m.add_binaries(["a"]), ValueError, "labels: label 'a' is already a variable's"),
    (lambda m: m.add_binaries(["x", "y", "x"]), ValueError, "labels: label 'x' is repeated"),
    (lambda m: m.add_binaries([["list"]]), TypeError, "labels[0] is not hashable: ['list']"),
    (lambda m: m.add_binaries(-1), ValueError, "labels must not be negative, got -1"),
    (lambda m: m.add_binaries("abc"), TypeError, "labels must be an int or an iterable"),
    (lambda m: m.add_integers(["z"], 3, 1), ValueError,
     "add_integers: variable 'z': lower bound 3 is above upper bound 1"),
    (lambda m: m.add_integers(["z"], 0.5, 1), ValueError,
     "add_integers: variable 'z': lower bound 0.5 is not an integer"),
    (lambda m: m.add_integers(["y", "z"], [0, 0, 0], 1), ValueError,
     "lower has 3 items where 2 are needed"),
    (lambda m: m.add_objective(linear=([4], [1.0])), ValueError,
     "linear ids[0] = 4 is not a variable id (the model has 4 variables)"),
    (lambda m: m.add_objective(linear=([0], [math.nan])), ValueError,
     "linear coefs[0] = nan is not finite"),
    (lambda m: m.add_objective(quadratic=([0], [1, 2], [1.0])), ValueError,
     "quadratic cols has 2 items where 1 are needed"),
    (lambda m: m.add_objective(quadratic=([0.5], [1], [1.0])), TypeError,
     "quadratic rows must hold integers, not float64"),
    (lambda m: m.add_objective(linear=[0, 1, 2]), TypeError, "linear must be a tuple of 2 arrays"),
    (lambda m: m.add_constraints("one", [0, 1], [0], [1.0], 0, 1), ValueError,
     "name: a block 'one' already exists"),
    (lambda m: m.add_constraints(3, [0, 1], [0], [1.0], 0, 1), TypeError, "name must be a str"),
    (lambda m: m.add_constraints("c", [0, 2, 1], [0], [1.0], 0, 1), ValueError,
     "indptr[2] = 1 is below indptr[1] = 2"),
    (lambda m: m.add_constraints("c", [0, 2], [0], [1.0], 0, 1), ValueError,
     "indptr ends at 2 where indices has 1 items"),
    (lambda m: m.add_constraints("c", [0, 2], [0, 0], [1.0, 1.0], 0, 1), ValueError,
     "row 0 holds variable 0 twice"),
    (lambda m: m.add_constraints("c", [0, 1], [9], [1.0], 0, 1), ValueError,
     "indices[0] = 9 is not a variable id (the model has 4 variables)"),
    (lambda m: m.add_constraints("c", [0, 1], [0], [1.0], 2, 1), ValueError,
     "row 0: lower bound 2.0 is above upper bound 1.0"),
    (lambda m: m.add_constraints("c", [0, 1], [0], [1.0], math.inf, math.inf), ValueError,
     "lower[0] = inf: no value can meet it"),
    (lambda m: m.add_constraints("c", [0, 2], [0, 1], [1.0, 1.0], 3, 5), ValueError,
     "block 'c', row 0: lower bound 3 is above 2, the greatest value of the row"),
    (lambda m: m.add_constraints("c", [0, 2], [0, 1], [1.5, 1.0], 0, 2), ValueError,
     "block 'c', row 0: coefficient 1.5 at position 0 is not an integer"),
    (lambda m: m.add_constraints("c", [0, 1], [0], [1.0], 0, 1, -1.0), ValueError,
     "weight[0] = -1.0 is negative"),
    (lambda m: m.add_one_hot("g", [0, 1]), ValueError, "groups must be 2-dimensional"),
    (lambda m: m.to_bqm(weights={"none": 1.0}), KeyError, "'none'"),
    (lambda m: m.to_bqm(weights={"one": math.inf}), ValueError, "weights['one'] = inf is not finite"),
    (lambda m: m.energies(np.zeros((2, 3))), ValueError,
     "samples have 3 columns where the model has 5 binary variables"),
    (lambda m: m.decode(np.full((1, 5), 2)), ValueError,
     "samples[0, 0] = 2: a binary variable takes 0 or 1"),
    (lambda m: m.decode(np.zeros(5)), ValueError,
     "samples must be a dimod SampleSet or a two-dimensional array"),
    (lambda m: m.ids(["a", "nope"]), KeyError, "'nope'"),
]


@pytest.mark.parametrize("call, error, message", ERRORS,
                         ids=[f"{number}-{error.__name__}" for number, (_, error, _) in
                              enumerate(ERRORS)])
def test_refusals_name_the_argument_and_change_nothing(call, error, message):
    model = _base_model()
    before = pickle.dumps(model)
    vectors = model.to_vectors()
    with pytest.raises(error, match=re.escape(message)):
        call(model)
    assert pickle.loads(before) == model
    for got, want in zip(model.to_vectors(), vectors):
        assert np.array_equal(got, want)


@pytest.mark.skipif(bool(os.environ.get("VELTRANEFUNC_SANITIZER")),
                    reason="pyqubo's own extension is not checked under the sanitizers")
@pytest.mark.parametrize("seed", range(4))
def test_energies_equal_pyqubo_on_the_same_model(seed):
    pyqubo = pytest.importorskip("pyqubo")
    spec = random_spec(seed, "str", integers=False, inequalities=False)
    model = build(spec, Model)
    x = [pyqubo.Binary(label) for label in spec.labels]
    expression = spec.constant + sum(a * x[v] for v, a in spec.linear) + sum(
        a * x[r] * x[c] for r, c, a in spec.quadratic)
    for block in spec.blocks:
        for row, rhs, weight in zip(block.rows, block.lower, block.weights):
            expression += weight * pyqubo.Constraint(
                (sum(a * x[v] for v, a in row) - int(rhs)) ** 2, label=f"{block.name}")
    bqm = expression.compile().to_bqm()
    samples = random_samples(model.num_digits, 64, seed=4)
    theirs = bqm.energies((samples, spec.labels))
    assert model.energies(samples).tolist() == theirs.tolist()


@pytest.mark.parametrize("first, second, message", [
    (3, [1], "labels: label 1 is already a variable's"),
    (3, [2.0], "labels: label 2.0 is already a variable's"),
    ([5], 10, "labels: the new variable 5 would take the label 5, which is already a variable's"),
    (["a"], ["b", "a"], "labels: label 'a' is already a variable's"),
])
def test_labels_and_ids_never_name_two_variables(first, second, message):
    model = Model()
    model.add_binaries(first)
    with pytest.raises(ValueError, match=re.escape(message)):
        model.add_binaries(second)
    assert model.num_variables == (first if isinstance(first, int) else len(first))


def test_a_quad_handed_out_is_the_callers_own():
    model = build(random_spec(3, "str"), Model)
    before = model.to_vectors()
    quad, _ = model.to_quad()
    quad.coef_list_list = [[0.0] * len(row) for row in quad.coef_list_list]
    for got, want in zip(model.to_vectors(), before):
        assert np.array_equal(got, want)
