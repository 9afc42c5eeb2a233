"""Argument binding, conversion and the argument error, across every
function of both modules and every argument kind: one table of signatures
drives them all."""

import re
import subprocess
import sys
import traceback

import numpy as np
import pytest

import veltranefunc as vf
import veltranefunc_arrays as vfa
from helpers import HEAP_COUNTED, Touch, assert_no_leak, heap_bytes, raises_native_failure

STR_REFUSAL = "a str cannot be converted into a vector"

# Every module function with the kind of each parameter, in signature order.
SIGNATURES = {
    "pow_lin_parallel": {"lin": "Lin"},
    "pow_lin": {"lin": "Lin"},
    "pow_cond_bin": {"lin": "Lin", "c": "coef"},
    "obj_bin": {
        "quad": "Quad",
        "lin": "Lin",
        "index_binindptr": "index_list",
        "variable_A": "coef_table",
        "variable_range": "coef_table",
    },
    "where_list": {"index_list": "index_list", "index": "index"},
    "prod_lin": {"lin": "Lin", "lin_": "Lin"},
    "times_coef_list": {"a": "coef", "coef_list": "coef_list"},
    "times_lin": {"a": "coef", "lin": "Lin"},
    "times_coef_list_list": {"a": "coef", "coef_list_list": "coef_table"},
    "times_quad": {"a": "coef", "quad": "Quad"},
    "add_lin": {"lin": "Lin", "lin_": "Lin", "a": "coef", "a_": "coef"},
    "add_quad": {"quad": "Quad", "quad_": "Quad", "a": "coef", "a_": "coef"},
    "quad_todict": {"qubo": "Quad", "binindex_index": "index_table"},
}

# The same for veltranefunc_arrays.
ARRAY_SIGNATURES = {
    "quad_tocoo": {"qubo": "Quad", "binindex_index": "index_table"},
    "quad_tovectors": {"qubo": "Quad", "binindex_index": "index_table"},
    "quad_fromcoo": {"rows": "index_list", "cols": "index_list", "coefs": "coef_list"},
    "layout_bin": {"lower_list": "bound_list", "upper_list": "bound_list"},
    "obj_bin_constant": {"quad": "Quad", "lin": "Lin", "variable_range": "coef_table"},
    "decode_bin": {
        "samples": "samples",
        "labels": "labels",
        "binindex_index": "index_table",
        "index_binindptr": "index_list",
        "variable_A": "coef_table",
        "variable_range": "coef_table",
    },
    "add_lin_list": {"lin_list": "Lin_list", "a_list": "coef_list"},
    "add_quad_list": {"quad_list": "Quad_list", "a_list": "coef_list"},
    "rows_values": {"indptr": "indptr", "indices": "index_list", "coefs": "coef_list",
                    "values": "values"},
}

FUNCTIONS = {
    **{name: (vf, params) for name, params in SIGNATURES.items()},
    **{name: (vfa, params) for name, params in ARRAY_SIGNATURES.items()},
}

# A valid value of each kind; together they make a call that succeeds.
VALID = {
    "Lin": lambda: vf.Lin([0, 1], [1.0, 2.0]),
    "Quad": lambda: vf.Quad([0, 1], [[0, 1], [1]], [[1.0, 2.0], [3.0]]),
    "coef": lambda: 1.5,
    "index": lambda: 1,
    "index_list": lambda: [0, 1],
    "coef_list": lambda: [1.0, 2.0],
    "index_table": lambda: [[0, 0], [0, 1]],
    "coef_table": lambda: [[1.0], [2.0]],
    "bound_list": lambda: [0, 1],
    "Lin_list": lambda: [VALID["Lin"](), VALID["Lin"]()],
    "Quad_list": lambda: [VALID["Quad"](), VALID["Quad"]()],
    "samples": lambda: np.zeros((1, 2), np.int8),
    "labels": lambda: [(0, 0), (0, 1)],
    "indptr": lambda: [0, 2],
    "values": lambda: np.ones((1, 2)),
}

SEQUENCE_KINDS = {"index_list", "coef_list", "index_table", "coef_table"}

CASES = [(name, param, kind) for name, (_, params) in FUNCTIONS.items()
         for param, kind in params.items()]


def function(name):
    return getattr(FUNCTIONS[name][0], name)


def params_of(name):
    return FUNCTIONS[name][1]


def valid_args(name):
    return {param: VALID[kind]() for param, kind in params_of(name).items()}


def call_with(name, param, value):
    kwargs = valid_args(name)
    kwargs[param] = value
    return function(name)(**kwargs)


def test_all_functions_are_registered_in_order():
    assert vf.__all__ == ["Lin", "Quad", *SIGNATURES]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_text_signature_and_binding_to_the_module(name):
    f = function(name)
    module = FUNCTIONS[name][0]
    assert f.__text_signature__ == "(" + ", ".join(params_of(name)) + ")"
    if module is vf:
        # veltranefunc's functions show their signature only
        assert f.__doc__ is None or f.__doc__ == ""
    else:
        assert f.__doc__
    assert f.__self__ is module
    assert f.__module__ == module.__name__


@pytest.mark.parametrize("name", FUNCTIONS)
def test_valid_call_by_position_equals_call_by_keyword(name):
    kwargs = valid_args(name)
    by_keyword = function(name)(**kwargs)
    by_position = function(name)(*kwargs.values())
    assert type(by_keyword) is type(by_position)


def missing_message(call, names):
    quoted = [f"'{n}'" for n in names]
    if len(quoted) == 1:
        listed = quoted[0]
    elif len(quoted) == 2:
        listed = " and ".join(quoted)
    else:
        listed = ", ".join(quoted[:-1]) + ", and " + quoted[-1]
    plural = "argument" if len(names) == 1 else "arguments"
    return f"{call} missing {len(names)} required positional {plural}: {listed}"


@pytest.mark.parametrize("name", FUNCTIONS)
def test_binding_messages(name):
    f = function(name)
    params = list(params_of(name))
    args = list(valid_args(name).values())
    n = len(params)
    cases = [
        ((), {}, missing_message(f"{name}()", params)),
        ((*args, None), {}, f"{name}() takes {n} positional arguments but {n + 1} were given"),
        (args, {params[0]: args[0]}, f"{name}() got multiple values for argument '{params[0]}'"),
        (args, {"bogus": 1}, f"{name}() got an unexpected keyword argument 'bogus'"),
    ]
    if n > 1:
        # the missing ones are named in signature order, whatever was given
        cases.append(((), {params[-1]: args[-1]}, missing_message(f"{name}()", params[:-1])))
        cases.append((args[:-1], {}, missing_message(f"{name}()", params[-1:])))
    for positional, keywords, message in cases:
        with pytest.raises(TypeError, match=f"^{re.escape(message)}$"):
            f(*positional, **keywords)


@pytest.mark.parametrize(
    "call,message",
    [
        (lambda: vf.Lin([], coefs=[]), "Lin.__new__() got an unexpected keyword argument 'coefs'"),
        (lambda: vf.Lin([0], [1.0], coef_list=[1.0]), "Lin.__new__() got multiple values for argument 'coef_list'"),
        (lambda: vf.Lin([], [], []), "Lin.__new__() takes 2 positional arguments but 3 were given"),
        (lambda: vf.Lin([], []).append(1), "Lin.append() missing 1 required positional argument: 'a'"),
        (lambda: vf.Lin([], []).append(a=1.0, b=2), "Lin.append() got an unexpected keyword argument 'b'"),
        (lambda: vf.Quad([], []), "Quad.__new__() missing 1 required positional argument: 'coef_list_list'"),
        (lambda: vf.Quad(), "Quad.__new__() missing 3 required positional arguments: 'index_list', 'index_list_list', and 'coef_list_list'"),
    ],
)
def test_constructor_and_method_call_names(call, message):
    with pytest.raises(TypeError, match=f"^{re.escape(message)}$"):
        call()


@pytest.mark.parametrize("key", ["\udc80", "lin\x00", "\x00", "ключ", "é\udc80\x00z"])
@pytest.mark.parametrize(
    "call_name,call",
    [
        ("pow_lin()", lambda keywords: vf.pow_lin(vf.Lin([], []), **keywords)),
        ("Lin.append()", lambda keywords: vf.Lin([], []).append(0, 1.0, **keywords)),
        ("Lin.__new__()", lambda keywords: vf.Lin([], [], **keywords)),
        ("Quad.__new__()", lambda keywords: vf.Quad([], [], [], **keywords)),
    ],
)
def test_unexpected_keyword_is_named_with_its_exact_characters(call_name, call, key):
    with pytest.raises(TypeError) as info:
        call({key: 1})
    assert info.value.args == (f"{call_name} got an unexpected keyword argument '{key}'",)


@pytest.mark.parametrize("name,param,kind", [c for c in CASES if c[2] in ("Lin", "Quad")])
def test_object_kinds_refuse_other_types(name, param, kind):
    other = "Quad" if kind == "Lin" else "Lin"
    for value, type_name in [([1], "list"), (VALID[other](), other), (None, "NoneType")]:
        message = f"argument '{param}': '{type_name}' object cannot be converted to '{kind}'"
        with pytest.raises(TypeError, match=f"^{re.escape(message)}$"):
            call_with(name, param, value)


@pytest.mark.parametrize("name,param,kind", [c for c in CASES if c[2] in SEQUENCE_KINDS])
def test_sequence_kinds_refuse_str_and_non_sequences(name, param, kind):
    with pytest.raises(TypeError, match=f"^{re.escape(f'argument {param!r}: {STR_REFUSAL}')}$"):
        call_with(name, param, "01")
    for value, type_name in [({1}, "set"), ({0: 1}, "dict"), (iter([1]), "list_iterator"), (5, "int")]:
        message = f"argument '{param}': '{type_name}' object cannot be converted to 'Sequence'"
        with pytest.raises(TypeError, match=f"^{re.escape(message)}$"):
            call_with(name, param, value)


@pytest.mark.parametrize("name,param,kind", [c for c in CASES if c[2] in ("index_table", "coef_table")])
def test_tables_refuse_str_at_the_inner_level_with_the_same_text(name, param, kind):
    with pytest.raises(TypeError, match=f"^{re.escape(f'argument {param!r}: {STR_REFUSAL}')}$"):
        call_with(name, param, [[0, 1], "01"])


@pytest.mark.parametrize("name,param,kind", [c for c in CASES if c[2] in ("index", "index_list", "index_table")])
def test_index_errors(name, param, kind):
    def wrap(value):
        return {"index": value, "index_list": [value], "index_table": [[0, value]]}[kind]

    for bad in (-1, 2**64):
        with pytest.raises(OverflowError) as info:
            call_with(name, param, wrap(bad))
        assert type(info.value) is OverflowError
        assert "argument" not in str(info.value)
    with pytest.raises(TypeError, match=f"^argument '{param}': "):
        call_with(name, param, wrap(1.0))


@pytest.mark.parametrize("name,param,kind", [c for c in CASES if c[2] in ("coef", "coef_list", "coef_table")])
def test_coefficient_errors(name, param, kind):
    # As long as the valid list (the sums check lengths before items), the
    # bad item second.
    def wrap(value):
        return {"coef": value, "coef_list": [1.0, value], "coef_table": [[value]]}[kind]

    with pytest.raises(TypeError, match=f"^argument '{param}': must be real number, not str$"):
        call_with(name, param, wrap("1.0"))
    with pytest.raises(OverflowError) as info:
        call_with(name, param, wrap(10**400))
    assert "argument" not in str(info.value)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Real:
    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


@pytest.mark.parametrize(
    "index_list,expected",
    [
        (b"\x00\x02", [0, 2]),
        (range(3, 6), [3, 4, 5]),
        ((7, 8), [7, 8]),
        ([True, False], [1, 0]),
        ([Index(9), 2**64 - 1], [9, 2**64 - 1]),
        (bytearray(b"\x05"), [5]),
    ],
)
def test_index_list_accepts_sequences_and_index_objects(index_list, expected):
    assert vf.Lin(index_list, []).index_list == expected


@pytest.mark.parametrize(
    "coef,expected",
    [
        (0.1, 0.10000000149011612),
        (1e39, float("inf")),
        (-1e39, float("-inf")),
        (3, 3.0),
        (True, 1.0),
        (Real(2.5), 2.5),
        (Index(4), 4.0),
        (3.4028235170913126e38, 3.4028234663852886e38),  # rounds down to the largest float32
        (3.4028235677973366e38, float("inf")),  # the midpoint rounds to even: infinity
    ],
)
def test_coefficients_are_narrowed_to_single_precision(coef, expected):
    assert vf.Lin([0], [coef]).coef_list == [expected]
    lin = vf.Lin([], [])
    lin.append(0, coef)
    assert lin.coef_list == [expected]


def test_nan_stays_nan():
    (value,) = vf.Lin([0], [float("nan")]).coef_list
    assert value != value


class RaisingIndex:
    def __index__(self):
        raise ValueError("no index here")


class TypeErrorWithCause:
    def __float__(self):
        try:
            raise KeyError("inner")
        except KeyError as inner:
            raise TypeError("outer") from inner


class TypeErrorSubclass(TypeError):
    pass


class RaisingSubclass:
    def __float__(self):
        raise TypeErrorSubclass("special")


def test_only_exact_type_errors_are_rewritten_and_the_cause_is_kept():
    with pytest.raises(ValueError, match="^no index here$"):
        vf.Lin([RaisingIndex()], [])
    with pytest.raises(TypeError, match="^argument 'coef_list': outer$") as info:
        vf.Lin([], [TypeErrorWithCause()])
    assert isinstance(info.value.__cause__, KeyError)
    # without a cause, nothing is set that would hide the context
    with pytest.raises(TypeError, match="^argument 'coef_list': must be real number, not str$") as info:
        vf.Lin([], ["x"])
    assert info.value.__cause__ is None and not info.value.__suppress_context__
    with pytest.raises(TypeErrorSubclass, match="^special$"):
        vf.Lin([], [RaisingSubclass()])


class TypeErrorFromKeyError:
    """Raises TypeError from a KeyError in its conversions; keeps the cause."""

    def __init__(self):
        self.causes = []

    def fail(self):
        try:
            raise KeyError("inner")
        except KeyError as inner:
            self.causes.append(inner)
            raise TypeError("outer") from inner

    def __index__(self):
        self.fail()

    def __float__(self):
        self.fail()


@pytest.mark.parametrize(
    "param,conversion,call",
    [
        ("index", "__index__", lambda bad: vf.where_list([0], bad)),
        ("index_list", "__index__", lambda bad: vf.Lin([0, bad], [])),
        ("coef_list", "__float__", lambda bad: vf.Lin([], [1.0, bad])),
        ("a", "__float__", lambda bad: vf.Lin([], []).append(0, bad)),
        ("coef_list_list", "__float__", lambda bad: vf.times_coef_list_list(1.0, [[bad]])),
        ("index_list", "__index__", lambda bad: setattr(vf.Lin([], []), "index_list", [bad])),
    ],
)
def test_argument_error_keeps_the_frames_that_raised(param, conversion, call):
    bad = TypeErrorFromKeyError()
    with pytest.raises(TypeError, match=f"^argument '{param}': outer$") as info:
        call(bad)
    assert info.value.__cause__ is bad.causes[0]
    # from the call down to the raise in the conversion
    frames = [(frame.filename, frame.name) for frame in traceback.extract_tb(info.tb)]
    assert frames[-3:] == [(__file__, "<lambda>"), (__file__, conversion), (__file__, "fail")]


class LyingLength:
    """A sequence whose __len__ claims far more items than it yields."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        return self.length

    def __getitem__(self, i):
        return self.items[i]


class BrokenLength(LyingLength):
    def __len__(self):
        raise RuntimeError("no length")


@pytest.mark.parametrize("sequence", [LyingLength([1, 2], 10**15), LyingLength([1, 2], 0), BrokenLength([1, 2], 0)])
def test_reported_length_is_only_a_hint(sequence):
    assert vf.Lin(sequence, []).index_list == [1, 2]


@pytest.mark.skipif(not HEAP_COUNTED, reason="the heap is not counted under the sanitizers")
@pytest.mark.parametrize(
    "build,index_list",
    [
        # a reservation at the hint's cap for each list
        (lambda: vf.Lin(LyingLength([1, 2], 10**15), LyingLength([1.0, 2.0], 10**15)), [1, 2]),
        # smaller lies, at every level of the tables
        (
            lambda: vf.Quad(
                LyingLength([0], 10**6),
                LyingLength([LyingLength([0, 1], 10**6)], 10**6),
                LyingLength([LyingLength([1.0, 2.0], 10**6)], 10**6),
            ),
            [0],
        ),
    ],
)
def test_reservation_for_an_overstated_length_is_given_back(build, index_list):
    before = heap_bytes()
    kept = build()
    grown = heap_bytes() - before
    assert grown < 1 << 20, f"an object of a few items holds {grown} bytes"
    assert kept.index_list == index_list


IMMUTABLE_CLASS_SCRIPT = """
import veltranefunc as vf

cls, args = vf.{name}, {args}
for change in [
    "cls.__new__ = staticmethod(lambda c, *a: object.__new__(c))",
    "cls.extra = 1",
    "del cls.index_list",
    "type('Sub', (cls,), {{}})",
]:
    try:
        exec(change)
    except TypeError:
        continue
    raise SystemExit(f"accepted: {{change}}")
assert "extra" not in cls.__dict__ and "index_list" in cls.__dict__
assert cls(*args).index_list == [0]
"""


# In a fresh interpreter: a class that does accept a change would stay
# changed for every later test.
@pytest.mark.parametrize("name,args", [("Lin", ([0], [1.0])), ("Quad", ([0], [[0]], [[1.0]]))])
def test_classes_are_immutable(name, args):
    script = IMMUTABLE_CLASS_SCRIPT.format(name=name, args=repr(args))
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr


def test_iterator_errors_pass_through():
    class Failing(LyingLength):
        def __getitem__(self, i):
            if i == 1:
                raise KeyError("second")
            return 0

    with pytest.raises(KeyError):
        vf.Lin(Failing([], 2), [])


def test_list_that_shrinks_while_converting():
    items = [0, 1, 2, 3]

    class Shrinking:
        def __index__(self):
            items.clear()
            return 7

    items[1] = Shrinking()
    assert vf.Lin(items, []).index_list == [0, 7]


def test_native_failure_is_not_an_exception():
    with pytest.raises(BaseException) as info:
        try:
            vf.pow_lin(vf.Lin([0, 1], [1.0]))
        except Exception:  # must not catch it
            pytest.fail("NativeFailure was caught as an Exception")
    failure = type(info.value)
    assert failure.__name__ == "NativeFailure"
    assert failure.__bases__ == (BaseException,)
    assert failure.__module__ != "veltranefunc"
    assert "BaseException" in failure.__doc__
    assert info.value.args == ("index out of bounds: the len is 1 but the index is 1",)
    # created once: a second failure raises the same class
    with pytest.raises(failure):
        vf.Quad([0, 5], [[0], [1]], [[1.0], [1.0]]).todense()


def test_native_failure_writes_a_one_line_report(capfd):
    with raises_native_failure("index out of bounds: the len is 1 but the index is 1"):
        vf.pow_lin(vf.Lin([0, 1], [1.0]))
    err = capfd.readouterr().err.splitlines()
    assert len(err) == 1
    assert "'main'" in err[0]
    assert re.search(r"src/\S+\.(cpp|hpp):\d+", err[0])
    assert err[0].endswith("index out of bounds: the len is 1 but the index is 1")


def write_lin(lin):
    def write():
        lin.coef_list = [9.0]

    return write


def write_quad(quad):
    def write():
        quad.index_list = [9]

    return write


# Calls in which an object argument is borrowed when a later argument's
# conversion tries to change it.
WRITE_DURING_CALL = [
    ("pow_cond_bin", lambda lin, quad: dict(lin=lin, c=Touch(write_lin(lin)))),
    ("add_lin", lambda lin, quad: dict(lin=lin, lin_=lin, a=1.0, a_=Touch(write_lin(lin)))),
    ("add_quad", lambda lin, quad: dict(quad=quad, quad_=quad, a=Touch(write_quad(quad)), a_=1.0)),
    ("obj_bin", lambda lin, quad: dict(quad=quad, lin=lin, index_binindptr=[Touch(write_lin(lin))], variable_A=[[1.0]], variable_range=[[0.0]])),
    ("obj_bin", lambda lin, quad: dict(quad=quad, lin=lin, index_binindptr=[0], variable_A=[[Touch(write_quad(quad))]], variable_range=[[0.0]])),
    ("quad_todict", lambda lin, quad: dict(qubo=quad, binindex_index=[[0, Touch(write_quad(quad))]])),
]


@pytest.mark.parametrize("name,make_kwargs", WRITE_DURING_CALL)
def test_objects_cannot_be_written_while_a_call_reads_them(name, make_kwargs):
    lin = vf.Lin([0], [1.0])
    quad = vf.Quad([0], [[0]], [[1.0]])
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        function(name)(**make_kwargs(lin, quad))
    assert (lin.index_list, lin.coef_list) == ([0], [1.0])
    assert (quad.index_list, quad.index_list_list, quad.coef_list_list) == ([0], [[0]], [[1.0]])
    # every borrow was given back
    lin.coef_list = [2.0]
    quad.index_list = [0]


@pytest.mark.parametrize("name", [n for n, (_, params) in FUNCTIONS.items()
                                  if "Lin" in params.values()])
def test_object_held_by_a_writer_cannot_be_read(name):
    lin = vf.Lin([0], [1.0])
    params = params_of(name)
    lin_param = next(p for p, kind in params.items() if kind == "Lin")

    def read_in_call():
        kwargs = valid_args(name)
        kwargs[lin_param] = lin
        function(name)(**kwargs)

    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        lin.append(Touch(read_in_call), 1.0)
    assert lin.index_list == [0]


def test_same_object_twice_is_allowed():
    lin = vf.Lin([0, 2], [1.0, 2.0])
    assert vf.add_lin(lin, lin, 1.0, 1.0).coef_list == [2.0, 4.0]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_no_leak_on_success_or_argument_error(name):
    kwargs = valid_args(name)
    last = list(params_of(name))[-1]
    bad = dict(kwargs, **{last: "bad"})
    assert_no_leak(lambda: function(name)(**kwargs), *kwargs.values(), repeat=2000)
    assert_no_leak(lambda: function(name)(**bad), *bad.values(), repeat=2000)
