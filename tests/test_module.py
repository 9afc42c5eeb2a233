"""The module objects of veltranefunc and of its sibling veltranefunc_arrays:
registration, identity across imports, refusal in a sub-interpreter, the
symbols each extension exports and the libraries it needs."""

import importlib
import inspect
import os
import pathlib
import re
import subprocess
import sys
import sysconfig

import pytest

import veltranefunc
import veltranefunc_arrays
from elf import is_elf, library_search_paths, needed_libraries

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
    assert veltranefunc_arrays.__all__ == ["Array", "quad_tocoo", "quad_tovectors", "quad_fromcoo", "layout_bin",
                                           "obj_bin_constant", "decode_bin", "add_lin_list",
                                           "add_quad_list", "penalty_eq", "penalty_ineq",
                                           "expand_bin", "to_bqm", "quad_energies", "rows_values",
                                           "Matrix", "Model", "Decoded"]


def test_the_sibling_adds_no_name_to_veltranefunc():
    names = [name for name in dir(veltranefunc) if not name.startswith("__")]
    assert sorted(names) == sorted(veltranefunc.__all__)
    assert len(veltranefunc.__all__) == 15
    assert not {"quad_tocoo", "layout_bin", "obj_bin_constant", "decode_bin"} & set(names)


def test_module_docstring_and_name():
    assert veltranefunc.__name__ == "veltranefunc"
    assert veltranefunc.__doc__


# Run in a sub-interpreter: the import must fail and leave no module behind.
IMPORT_IN_SUBINTERPRETER = """
import sys
try:
    import {name}
finally:
    loaded = sorted(set(sys.modules) & {{"veltranefunc", "veltranefunc_arrays"}})
    if loaded:
        raise SystemError(f"{{loaded}} loaded in a sub-interpreter")
"""
OUR_REFUSAL = r"^ImportError: {name} does not support sub-interpreters$"
# From 3.12 on an isolated sub-interpreter refuses a single-phase module
# before its initialiser can.
INTERPRETER_REFUSAL = r"^ImportError: module {name} does not support loading in subinterpreters$"


def run_in_subinterpreter(code, isolated):
    """Runs code in a new sub-interpreter (one that shares the main
    interpreter's settings unless isolated) and returns the exception that
    ended it as "Type: message", or None."""
    try:
        import _interpreters  # 3.13 on
    except ImportError:
        import _xxsubinterpreters as legacy  # 3.11, 3.12

        interp = legacy.create(isolated=isolated)
        try:
            legacy.run_string(interp, code)
        except legacy.RunFailedError as error:
            # "<class 'ImportError'>: message"
            return re.sub(r"^<class '(\w+)'>", r"\1", str(error))
        finally:
            legacy.destroy(interp)
        return None
    interp = _interpreters.create("isolated" if isolated else "legacy")
    try:
        failure = _interpreters.exec(interp, code)
    finally:
        _interpreters.destroy(interp)
    return None if failure is None else failure.formatted


@pytest.mark.parametrize("name", MODULES)
@pytest.mark.parametrize(
    "isolated, refusal",
    [
        (False, OUR_REFUSAL),
        (True, OUR_REFUSAL if sys.version_info < (3, 12) else INTERPRETER_REFUSAL),
    ],
    ids=["shared-settings", "isolated"],
)
def test_second_interpreter_is_refused(name, isolated, refusal):
    failure = run_in_subinterpreter(IMPORT_IN_SUBINTERPRETER.format(name=name), isolated)
    assert failure is not None, "the import succeeded"
    assert re.match(refusal.format(name=name), failure), failure
    # the main interpreter keeps working
    assert veltranefunc.Lin([1], [2.0]).index_list == [1]


# In a fresh process: a sub-interpreter tries the import first, then the
# main interpreter imports and uses the module.
SUBINTERPRETER_FIRST = """
import re, sys
sys.path.insert(0, {path!r})
{helper}
failure = run_in_subinterpreter({code!r}, isolated={isolated})
import {name}
import veltranefunc
print(failure)
print(veltranefunc.Lin([1], [2.0]).index_list)
"""


@pytest.mark.parametrize("name", MODULES)
@pytest.mark.parametrize("isolated", [False, True], ids=["shared-settings", "isolated"])
def test_main_interpreter_imports_after_a_sub_interpreter_tried(name, isolated):
    child = SUBINTERPRETER_FIRST.format(
        path=str(pathlib.Path(MODULES[name].__file__).parent),
        helper=inspect.getsource(run_in_subinterpreter),
        code=IMPORT_IN_SUBINTERPRETER.format(name=name), isolated=isolated, name=name)
    done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    failure, used = done.stdout.splitlines()
    assert failure.startswith("ImportError: "), failure
    assert used == "[1]"


@pytest.mark.parametrize("name", MODULES)
def test_file_name_carries_the_interpreters_abi_tag(name):
    # veltranefunc.so (or .pyd) would be loaded by every CPython sharing its
    # folder: a cross build once named its modules so.
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    assert os.path.basename(MODULES[name].__file__) == name + suffix


@pytest.mark.parametrize("name", MODULES)
def test_only_the_initialiser_is_exported(name):
    # Binutils' nm reads an ELF module's dynamic symbols; the Windows modules'
    # exports are checked where they are built (.ci/platforms windows).
    if not is_elf(MODULES[name].__file__):
        pytest.skip("not an ELF extension")
    try:
        nm = subprocess.run(["nm", "-D", "--defined-only", MODULES[name].__file__],
                            capture_output=True, text=True)
    except FileNotFoundError:
        nm = None
    if nm is None or nm.returncode != 0:
        pytest.skip("nm is not available")
    symbols = [line.split()[-1] for line in nm.stdout.splitlines() if line.strip()]
    assert symbols == [f"PyInit_{name}"]


# The C and C++ runtimes, which every CPython on Linux brings (libpthread is
# named by the release build, for glibc before 2.34).
RUNTIME = re.compile(r"lib(c|m|pthread|stdc\+\+|gcc_s)\.so\.\d+|ld-linux[\w-]*\.so\.\d+")
# A build with LLVM's C++ library (the check that nothing leans on GCC's)
# brings that library's own three instead of GCC's, never both.
LLVM_RUNTIME = re.compile(r"lib(c|m|pthread|c\+\+|c\+\+abi|unwind|gcc_s)\.so\.\d+|ld-linux[\w-]*\.so\.\d+")


@pytest.mark.parametrize("name", MODULES)
def test_module_needs_only_the_system_runtime(name):
    path = MODULES[name].__file__
    if not is_elf(path):
        pytest.skip("not an ELF extension")
    needed = needed_libraries(path)
    runtime = LLVM_RUNTIME if "libc++.so.1" in needed else RUNTIME
    # A sanitizer build links the sanitizers' runtimes too.
    sanitizers = re.compile(r"lib(asan|ubsan)\.so\.\d+") if os.environ.get(
        "VELTRANEFUNC_SANITIZER") else None
    others = [lib for lib in needed
              if not runtime.fullmatch(lib) and not (sanitizers and sanitizers.fullmatch(lib))]
    assert not others, others
    assert library_search_paths(path) == []
