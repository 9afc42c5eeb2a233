"""The module objects of veltranefunc and of its sibling veltranefunc_arrays:
registration, identity across imports, refusal in a second interpreter, and
the symbols each extension exports."""

import importlib
import subprocess
import sys

import pytest

import veltranefunc
import veltranefunc_arrays

MODULES = {"veltranefunc": veltranefunc, "veltranefunc_arrays": veltranefunc_arrays}


@pytest.mark.parametrize("name", MODULES)
def test_reimport_gives_the_same_module_object(name):
    first = sys.modules.pop(name)
    try:
        second = importlib.import_module(name)
        assert second is first
        assert importlib.reload(second) is first
        assert len(second.__all__) == len(set(second.__all__))
    finally:
        sys.modules[name] = first
    assert veltranefunc.__all__[:2] == ["Lin", "Quad"]
    assert veltranefunc_arrays.__all__ == ["quad_tocoo"]


def test_the_sibling_adds_no_name_to_veltranefunc():
    names = [name for name in dir(veltranefunc) if not name.startswith("__")]
    assert sorted(names) == sorted(veltranefunc.__all__)
    assert len(veltranefunc.__all__) == 15
    assert "quad_tocoo" not in names


def test_module_docstring_and_name():
    assert veltranefunc.__name__ == "veltranefunc"
    assert veltranefunc.__doc__


@pytest.mark.parametrize("name", MODULES)
def test_second_interpreter_is_refused(name):
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        with pytest.raises(interpreters.RunFailedError,
                           match=f"ImportError.*{name} does not support sub-interpreters"):
            interpreters.run_string(interp, f"import {name}")
    finally:
        interpreters.destroy(interp)
    # the main interpreter keeps working
    assert veltranefunc.Lin([1], [2.0]).index_list == [1]


@pytest.mark.parametrize("name", MODULES)
def test_only_the_initialiser_is_exported(name):
    nm = subprocess.run(
        ["nm", "-D", "--defined-only", MODULES[name].__file__], capture_output=True, text=True
    )
    if nm.returncode != 0:
        pytest.skip("nm is not available")
    symbols = [line.split()[-1] for line in nm.stdout.splitlines() if line.strip()]
    assert symbols == [f"PyInit_{name}"]
