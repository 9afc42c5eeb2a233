"""The quickstart example runs end to end and reports the optimum."""

import os
import pathlib
import subprocess
import sys

import pytest

import veltranefunc

pytest.importorskip("dimod")
pytest.importorskip("dwave.samplers")

EXAMPLE = pathlib.Path(__file__).resolve().parent.parent / "examples" / "quickstart.py"


def test_quickstart_finds_the_optimum():
    env = dict(os.environ)
    module_dir = str(pathlib.Path(veltranefunc.__file__).resolve().parent)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True,
                          env=env, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert "The sampler found the optimum." in lines
    # sampler and brute force agree on the cost, and the oven is full
    cost = next(line.split() for line in lines if line.startswith("cost"))
    hours = next(line.split() for line in lines if line.startswith("hours"))
    assert cost[1] == cost[2]
    assert hours[1] == hours[2] == "16"
