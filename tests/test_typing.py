"""The README's Python snippets and the examples type-check under
`mypy --strict` against the stubs of both modules (the stub-only packages in
stubs/, which pip installs beside the modules). Needs the `typing` extra;
skipped without mypy."""

import pathlib
import re
import shutil
import subprocess
import sys

import pytest

from test_docs import pages_with_code, python_blocks

ROOT = pathlib.Path(__file__).resolve().parent.parent
README = ROOT / "README.md"

# What the snippets take as given: the README introduces them with a QUBO
# and its names in hand.
PRELUDE = """\
from veltranefunc import Quad
qubo: Quad = Quad([0], [[0]], [[1.0]])
binindex_index: list[list[int]] = [[0, 0]]
"""


def snippets(text):
    """The ```python blocks of a Markdown text, in order."""
    return re.findall(r"^```python\n(.*?)^```$", text, flags=re.M | re.S)


def test_snippets_are_found():
    # The README has the first model, written with Model and handed to
    # dimod, and one kernel operation on its own; a change of fence style
    # must not leave the check with nothing to read.
    blocks = snippets(README.read_text())
    assert any("Model()" in b and "to_bqm(" in b and "decode(" in b for b in blocks)
    assert any("pow_lin(" in b for b in blocks)


@pytest.mark.parametrize(
    "text, expected",
    [
        ("a\n```python\nx = 1\n```\nb\n```\nnot python\n```\n", ["x = 1\n"]),
        ("```python\nx = 1\n\ny = 2\n```\n```python\nz\n```\n", ["x = 1\n\ny = 2\n", "z\n"]),
        ("    ```python\nindented is not a fence\n```\n", []),
    ],
)
def test_snippet_extraction(text, expected):
    assert snippets(text) == expected


WRONG = """\
from veltranefunc_arrays import Array, quad_tocoo
from veltranefunc import Quad
rows: Array[float] = quad_tocoo(Quad([], [], []), [])[1]
first: str = rows[0]
"""


def stub_path(folder):
    """A folder where mypy finds the stubs as the modules: an installed
    -stubs package is found on its own, a build tree's is not."""
    for name in ("veltranefunc", "veltranefunc_arrays"):
        shutil.copytree(ROOT / "stubs" / f"{name}-stubs", folder / "path" / name)
    return folder / "path"


def run_mypy(options, files, path):
    """mypy's errors, by file name."""
    result = subprocess.run(
        [sys.executable, "-m", "mypy", *options, "--no-incremental", "--config-file",
         str(ROOT / "pyproject.toml"), *map(str, files)],
        capture_output=True, text=True, timeout=600, cwd=ROOT,
        env={"MYPYPATH": str(path), "PATH": "/usr/bin:/bin"})
    errors = {}
    for line in result.stdout.splitlines():
        if ": error: " in line:
            errors.setdefault(pathlib.Path(line.split(":")[0]).name, []).append(line)
    assert errors or result.returncode == 0, result.stdout + result.stderr
    return errors


@pytest.fixture(scope="module")
def checked(tmp_path_factory):
    """One `mypy --strict` run over the README's snippets (as one file, in
    order), the examples and a file with a known error, against the
    repository's stubs: the errors it reports, by file name."""
    pytest.importorskip("mypy")
    folder = tmp_path_factory.mktemp("typing")
    path = stub_path(folder)
    (folder / "readme_snippets.py").write_text(PRELUDE + "\n".join(snippets(README.read_text())))
    (folder / "wrong.py").write_text(WRONG)
    return run_mypy(["--strict"], [folder / "readme_snippets.py", folder / "wrong.py",
                                   ROOT / "examples"], path)


@pytest.fixture(scope="module")
def docs_checked(tmp_path_factory):
    """The docs' pages, each as one file of its blocks, with a file that
    calls a function with an argument of the wrong type, checked by plain
    mypy: the pages define small helpers without annotations, which
    --strict would refuse, but every call into the modules is checked
    against the stubs. Pages whose imports are missing (dask, scipy) are
    checked all the same: mypy reads an unknown module as Any."""
    pytest.importorskip("mypy")
    folder = tmp_path_factory.mktemp("docs_typing")
    path = stub_path(folder)
    files = []
    for page in pages_with_code():
        name = "_".join(page.relative_to(ROOT).with_suffix("").parts).replace("-", "_")
        files.append(folder / f"{name}.py")
        files[-1].write_text("".join(code for _, code in python_blocks(page.read_text())))
    (folder / "wrong_call.py").write_text(
        "from veltranefunc import Lin, pow_cond_bin\npow_cond_bin(Lin([0], [1.0]), 'one')\n")
    return run_mypy(["--ignore-missing-imports"], files + [folder / "wrong_call.py"], path)


def test_docs_snippets_type_check(docs_checked):
    assert set(docs_checked) == {"wrong_call.py"}, docs_checked


def test_readme_snippets_type_check(checked):
    assert "readme_snippets.py" not in checked, checked


def test_examples_type_check(checked):
    assert set(checked) <= {"readme_snippets.py", "wrong.py"}, checked


def test_a_type_error_is_reported(checked):
    # The checks above would pass on anything if the stubs were not found.
    assert len(checked["wrong.py"]) == 1, checked
    assert 'Incompatible types in assignment (expression has type "float", variable has ' \
        'type "str")' in checked["wrong.py"][0]
