"""Help where the user looks: help() on the sibling's functions explains
them, and the stubs an editor reads carry a docstring for every public
function and class of both modules, the sibling's the same text as help()."""

import ast
import inspect
import pathlib

import pytest

import veltranefunc_arrays

STUBS = pathlib.Path(__file__).resolve().parent.parent / "stubs"


def stub_docstrings(module):
    """{name: docstring or None} for the public functions and classes of a
    stub, and the methods and property getters of its classes as
    "Class.method". Of overloads the
    first is taken: it carries the whole text, the others what they add."""
    tree = ast.parse((STUBS / f"{module}-stubs" / "__init__.pyi").read_text())
    found = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)) and not node.name.startswith("_"):
            found.setdefault(node.name, ast.get_docstring(node))
            if isinstance(node, ast.ClassDef):
                for item in node.body:
                    getter = [ast.unparse(d) for d in getattr(item, "decorator_list", [])] == [
                        "property"]
                    if (isinstance(item, ast.FunctionDef) and not item.name.startswith("_")
                            and (getter or not item.decorator_list)):
                        found[f"{node.name}.{item.name}"] = ast.get_docstring(item)
    return found


SIBLING_FUNCTIONS = [name for name in veltranefunc_arrays.__all__
                     if inspect.isbuiltin(getattr(veltranefunc_arrays, name))]


@pytest.mark.parametrize("module", ["veltranefunc", "veltranefunc_arrays"])
def test_every_public_stub_entry_has_a_docstring(module):
    docs = stub_docstrings(module)
    assert docs, module
    assert [name for name, doc in docs.items() if not doc] == []


@pytest.mark.parametrize("name", SIBLING_FUNCTIONS + ["Array", "Matrix"])
def test_help_and_the_stub_say_the_same(name):
    runtime = getattr(veltranefunc_arrays, name).__doc__
    assert runtime == stub_docstrings("veltranefunc_arrays")[name]


@pytest.mark.parametrize("name", SIBLING_FUNCTIONS)
def test_help_explains_past_the_signature_and_names_the_errors(name):
    function = getattr(veltranefunc_arrays, name)
    # The text signature is still what inspect reads.
    assert inspect.signature(function).parameters
    doc = function.__doc__
    assert "Raises" in doc and len(doc.splitlines()) > 3, doc


def test_help_of_quad_tovectors_shows_the_handoff():
    text = pydoc_text(veltranefunc_arrays.quad_tovectors)
    assert "quad_tovectors(qubo, binindex_index)" in text
    assert "from_numpy_vectors" in text


def test_module_docstring_names_every_function():
    doc = veltranefunc_arrays.__doc__
    assert [name for name in SIBLING_FUNCTIONS if name not in doc] == []


def pydoc_text(obj):
    import pydoc
    return pydoc.plain(pydoc.render_doc(obj))
