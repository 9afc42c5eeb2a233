"""The module object: registration, identity across imports, refusal in a
second interpreter, and the symbols the extension exports."""

import importlib
import subprocess
import sys

import pytest

import veltranefunc


def test_reimport_gives_the_same_module_object():
    first = sys.modules.pop("veltranefunc")
    try:
        second = importlib.import_module("veltranefunc")
        assert second is first
        assert importlib.reload(second) is first
        assert second.__all__[:2] == ["Lin", "Quad"]
        assert len(second.__all__) == len(set(second.__all__))
    finally:
        sys.modules["veltranefunc"] = first


def test_module_docstring_and_name():
    assert veltranefunc.__name__ == "veltranefunc"
    assert veltranefunc.__doc__


def test_second_interpreter_is_refused():
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        with pytest.raises(interpreters.RunFailedError, match="ImportError.*sub-interpreters"):
            interpreters.run_string(interp, "import veltranefunc")
    finally:
        interpreters.destroy(interp)
    # the main interpreter keeps working
    assert veltranefunc.Lin([1], [2.0]).index_list == [1]


def test_only_the_initialiser_is_exported():
    nm = subprocess.run(
        ["nm", "-D", "--defined-only", veltranefunc.__file__], capture_output=True, text=True
    )
    if nm.returncode != 0:
        pytest.skip("nm is not available")
    symbols = [line.split()[-1] for line in nm.stdout.splitlines() if line.strip()]
    assert symbols == ["PyInit_veltranefunc"]
