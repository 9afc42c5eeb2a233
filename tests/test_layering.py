"""The layering check of .ci/layering.py: what it refuses and what it lets
through, on small trees, and the project's own tree."""

import importlib.util
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parent.parent / ".ci" / "layering.py"


@pytest.fixture(scope="module")
def layering():
    spec = importlib.util.spec_from_file_location("layering", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def tree(root, source, include):
    path = root / source
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f'#pragma once\n#include <vector>\n#include "{include}"\n')
    return root


@pytest.mark.parametrize(
    "source, include, refused",
    [
        ("core/need.hpp", "core/quad.hpp", False),
        ("core/parallel.cpp", "platform/threads.hpp", False),
        ("core/need.hpp", "arith/scale.hpp", True),
        ("core/memory_budget.cpp", "qubo/todict.hpp", True),
        ("arith/scale.cpp", "core/parallel.hpp", False),
        ("arith/add_quad.cpp", "qubo/todict.hpp", True),
        ("qubo/penalty.cpp", "arith/ascending_merge.hpp", False),
        ("qubo/obj_bin.cpp", "products/square.hpp", True),
        ("products/square.cpp", "qubo/todict.hpp", True),
        ("arith/add_lin.cpp", "products/square.hpp", True),
        ("products/prod_lin.cpp", "arith/add_quad.hpp", False),
        ("qubo/todict.cpp", "binding/python.hpp", True),
        ("binding/results.hpp", "qubo/todict.hpp", False),
        ("binding/convert.cpp", "types/quad_object.hpp", True),
        ("types/quad_object.cpp", "binding/arguments.hpp", False),
        ("types/lin_object.cpp", "lib/functions.hpp", True),
        ("lib/module.cpp", "types/lin_object.hpp", False),
        ("arrays/module.cpp", "lib/functions.hpp", True),
        ("lib/module.cpp", "arrays/functions.hpp", True),
        ("newfolder/thing.cpp", "core/quad.hpp", True),
        ("core/thing.cpp", "newfolder/thing.hpp", True),
        ("binding/types_capsule.cpp", "veltranefunc_build_tag.hpp", False),
    ],
)
def test_includes_against_the_layers(layering, tmp_path, source, include, refused):
    found = layering.violations(tree(tmp_path, source, include))
    assert bool(found) == refused, found
    if refused:
        assert source in found[0].replace("\\", "/")


def test_an_include_in_a_disabled_branch_still_counts(layering, tmp_path):
    # An include the preprocessor would skip still states a dependency.
    path = tmp_path / "core" / "a.hpp"
    path.parent.mkdir()
    path.write_text('#if 0\n  #  include "types/lin_object.hpp"\n#endif\n')
    assert len(layering.violations(tmp_path)) == 1


def test_the_project_tree_holds_its_layers(layering):
    assert layering.violations(SCRIPT.parent.parent / "src") == []


def test_the_script_exits_nonzero_on_a_violation(layering, tmp_path, capsys):
    tree(tmp_path, "core/a.hpp", "lib/functions.hpp")
    assert layering.main(["layering.py", str(tmp_path)]) == 1
    assert "lib/functions.hpp" in capsys.readouterr().err
    assert layering.main(["layering.py", str(SCRIPT.parent.parent / "src")]) == 0
