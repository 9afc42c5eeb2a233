"""The examples run end to end, each as its own process, and report the
optimum they check against brute force."""

import os
import pathlib
import subprocess
import sys

import pytest

import veltranefunc

pytest.importorskip("dimod")
pytest.importorskip("dwave.samplers")

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def run_example(name):
    """The lines the example printed, once it has exited cleanly."""
    env = dict(os.environ)
    module_dir = str(pathlib.Path(veltranefunc.__file__).resolve().parent)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, str(EXAMPLES / name)], capture_output=True,
                          text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert "The sampler found the optimum." in lines
    return lines


def test_quickstart_finds_the_optimum():
    lines = run_example("quickstart.py")
    # sampler and brute force agree on the cost, and the oven is full
    cost = next(line.split() for line in lines if line.startswith("cost"))
    hours = next(line.split() for line in lines if line.startswith("hours"))
    assert cost[1] == cost[2]
    assert hours[1] == hours[2] == "16"


def test_integer_knapsack_finds_the_optimum():
    # Every sample's energy (the model's offset carries the constants) is
    # its penalised objective: the example checks that itself.
    lines = run_example("integer_knapsack.py")
    # sampler and brute force agree on every count and on the cost (the
    # sampler's is its energy), and the van is not over
    table = {line.split()[0]: line.split()[1:3] for line in lines[2:8]}
    assert set(table) == {"lamp", "rug", "chair", "vase", "load", "cost"}
    assert all(found == optimum for found, optimum in table.values()), table
    assert float(table["load"][0]) <= 17


def test_scheduling_finds_the_optimum_and_reads_the_rows():
    # The example checks every sample's energy against its objective plus
    # penalty, and each row's violation against plain Python; here the best
    # sample keeps the press's and binder's hours and the contract's
    # minimum, and its violations read 0.
    lines = run_example("scheduling.py")
    table = {line.split()[0]: line.split()[1:] for line in lines[2:10]}
    assert set(table) == {"poster", "flyer", "book", "card", "press", "binder", "contract",
                          "cost"}
    assert table["cost"][0] == table["cost"][1]
    press, binder, contract = (int(table[row][0]) for row in ("press", "binder", "contract"))
    assert press <= 30 and binder <= 20 and contract >= 5
    assert all(table[row][-1] == "0)" for row in ("press", "binder", "contract")), table


def test_maxcut_finds_the_heaviest_cut():
    # The example checks that the labels are the node numbers and that every
    # sample's energy and decoded objective are minus its cut.
    lines = run_example("maxcut.py")
    sides = next(line for line in lines if line.startswith("side of each node"))
    assert set(sides.split(":")[1].strip(" []").split(", ")) == {"0", "1"}
    cut = next(line for line in lines if line.startswith("cut weight"))
    found, optimum = (part.split()[-1] for part in cut.split(","))
    assert found == optimum
