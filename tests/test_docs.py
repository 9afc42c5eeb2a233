"""Every page of the documentation, and the README, runs: the ```python
blocks of each page in docs/, in order, in one namespace per page, each page
in a fresh interpreter (as a reader would paste them). A broken snippet fails here with
the page and line it stands on.

Pages that import one of the docs' optional dependencies (dask, scipy) are
skipped when it is missing; `pip install ".[docs]"` installs them. CI sets
VELTRANEFUNC_DOCS_COMPLETE=1, which makes a missing one a failure, so that
no page goes unrun there."""

import ast
import importlib.util
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOCS = ROOT / "docs"

# Modules a page may need beyond the test extra; any other import must work.
OPTIONAL = {"dask", "distributed", "scipy"}

# Runs in the child: each block compiled under the page's name and padded to
# its line, so a traceback points into the page.
RUNNER = """\
import pathlib, sys
sys.path.insert(0, sys.argv[2])
from test_docs import python_blocks
page = pathlib.Path(sys.argv[1])
namespace = {"__name__": "__main__"}
for line, code in python_blocks(page.read_text()):
    exec(compile("\\n" * (line - 1) + code, str(page), "exec"), namespace)
"""


def python_blocks(text):
    """The ```python blocks of a Markdown page as (first code line, code),
    in order. Fences of any other language, and indented fences, are not
    run."""
    blocks, code, start = [], None, 0
    for number, line in enumerate(text.splitlines(keepends=True), 1):
        if code is None:
            if line.rstrip("\n") == "```python":
                code, start = [], number + 1
        elif line.rstrip("\n") == "```":
            blocks.append((start, "".join(code)))
            code = None
        else:
            code.append(line)
    return blocks


def imported_roots(code):
    """The top-level package of every import in a block of code."""
    roots = set()
    for node in ast.walk(ast.parse(code)):
        if isinstance(node, ast.Import):
            roots.update(alias.name.split(".")[0] for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.level == 0:
            roots.add(node.module.split(".")[0])
    return roots


def pages_with_code():
    """The docs' pages with code, and the README, whose first model is run
    as well."""
    pages = [p for p in DOCS.rglob("*.md") if "_build" not in p.parts]
    return sorted(p for p in pages + [ROOT / "README.md"] if python_blocks(p.read_text()))


@pytest.mark.parametrize(
    "text, expected",
    [
        ("a\n```python\nx = 1\n```\nb\n```\nnot python\n```\n", [(3, "x = 1\n")]),
        ("```python\nx = 1\n\ny = 2\n```\n```python\nz\n```\n",
         [(2, "x = 1\n\ny = 2\n"), (7, "z\n")]),
        ("    ```python\nindented is not a fence\n```\n", []),
        ("```pycon\n>>> 1\n```\n```text\nout\n```\n", []),
    ],
)
def test_block_extraction(text, expected):
    assert python_blocks(text) == expected


@pytest.mark.parametrize(
    "code, expected",
    [
        ("import dask.distributed as dd\nfrom scipy.sparse import coo_array\n",
         {"dask", "scipy"}),
        ("def f():\n    import numpy\nfrom . import x\n", {"numpy"}),
    ],
)
def test_imports_are_found(code, expected):
    assert imported_roots(code) == expected


def test_the_pages_that_teach_the_roads_have_code():
    # A change of fence style must not leave the check with nothing to run.
    names = {p.relative_to(ROOT).as_posix() for p in pages_with_code()}
    assert {"README.md", "docs/getting-started.md", "docs/cluster.md",
            "docs/reference/veltranefunc.md", "docs/reference/veltranefunc-arrays.md",
            "docs/tutorials/tsp.md"} <= names


@pytest.mark.parametrize("page", pages_with_code(), ids=lambda p: p.relative_to(ROOT).as_posix())
def test_page_runs(page):
    code = "".join(block for _, block in python_blocks(page.read_text()))
    for root in sorted(imported_roots(code) & OPTIONAL):
        if importlib.util.find_spec(root) is None:
            message = f"{page.name} needs {root} (the docs extra)"
            if os.environ.get("VELTRANEFUNC_DOCS_COMPLETE") == "1":
                pytest.fail(message)
            pytest.skip(message)
    # The child sees this interpreter's path: under the sanitizers
    # sys.executable is the base interpreter, outside the environment.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", RUNNER, str(page), str(ROOT / "tests")],
                            capture_output=True, text=True, timeout=600, cwd=ROOT, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
