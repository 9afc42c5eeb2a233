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
    # The README has the first model, its handoff to dimod and one
    # operation on its own; a change of fence style must not leave the
    # check with nothing to read.
    blocks = snippets(README.read_text())
    assert any("add_quad_list" in b for b in blocks)
    assert any("from_numpy_vectors" in b for b in blocks)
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


@pytest.fixture(scope="module")
def checked(tmp_path_factory):
    """One `mypy --strict` run over the README's snippets (as one file, in
    order), the examples and a file with a known error, against the
    repository's stubs: the errors it reports, by file name."""
    pytest.importorskip("mypy")
    folder = tmp_path_factory.mktemp("typing")
    # mypy finds the stubs there as the modules: an installed -stubs
    # package is found on its own, a build tree's is not.
    for name in ("veltranefunc", "veltranefunc_arrays"):
        shutil.copytree(ROOT / "stubs" / f"{name}-stubs", folder / "path" / name)
    (folder / "readme_snippets.py").write_text(PRELUDE + "\n".join(snippets(README.read_text())))
    (folder / "wrong.py").write_text(WRONG)
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--config-file",
         str(ROOT / "pyproject.toml"), str(folder / "readme_snippets.py"),
         str(folder / "wrong.py"), str(ROOT / "examples")],
        capture_output=True, text=True, timeout=600, cwd=ROOT,
        env={"MYPYPATH": str(folder / "path"), "PATH": "/usr/bin:/bin"})
    errors = {}
    for line in result.stdout.splitlines():
        if ": error: " in line:
            errors.setdefault(pathlib.Path(line.split(":")[0]).name, []).append(line)
    assert errors or result.returncode == 0, result.stdout + result.stderr
    return errors


def test_readme_snippets_type_check(checked):
    assert "readme_snippets.py" not in checked, checked


def test_examples_type_check(checked):
    assert set(checked) <= {"readme_snippets.py", "wrong.py"}, checked


def test_a_type_error_is_reported(checked):
    # The checks above would pass on anything if the stubs were not found.
    assert len(checked["wrong.py"]) == 1, checked
    assert 'Incompatible types in assignment (expression has type "float", variable has ' \
        'type "str")' in checked["wrong.py"][0]
