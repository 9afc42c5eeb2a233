"""Usage: python .ci/wheel_matrix.py

Checks the hosted CI's wheel matrix without running it: the workflow file
parses, and for each of its jobs cibuildwheel (with the pyproject.toml
settings and the job's architecture) would build exactly CPython 3.11, 3.12
and 3.13 for that job's platform and architecture; the cibuildwheel asked
is the workflow's own version, and every runner label is a live one."""

import os
import re
import subprocess
import sys
from importlib.metadata import version

import yaml

WORKFLOW = ".github/workflows/wheels.yml"
# The hosted runner labels in service (December 2026). A retired label
# leaves its job queued for ever instead of failing: macos-13 went in
# December 2025, ubuntu-20.04 and windows-2019 before it.
LIVE_RUNNERS = {
    "ubuntu-latest", "ubuntu-24.04", "ubuntu-22.04", "ubuntu-24.04-arm", "ubuntu-22.04-arm",
    "macos-latest", "macos-14", "macos-15", "macos-15-intel", "macos-26",
    "windows-latest", "windows-2022", "windows-2025", "windows-11-arm",
}
# The identifier's platform part for each (runner system, architecture).
EXPECTED_PLATFORM = {
    ("linux", "x86_64"): "manylinux_x86_64",
    ("linux", "aarch64"): "manylinux_aarch64",
    ("macos", "x86_64"): "macosx_x86_64",
    ("macos", "arm64"): "macosx_arm64",
    ("windows", "AMD64"): "win_amd64",
}


def system_of(runner):
    for prefix, system in (("ubuntu", "linux"), ("macos", "macos"), ("windows", "windows")):
        if runner.startswith(prefix):
            return system
    sys.exit(f"{WORKFLOW}: unknown runner {runner}")


def workflow_cibuildwheel(workflow):
    """The exact version of the cibuildwheel action the wheels job uses."""
    uses = [step["uses"] for step in workflow["jobs"]["wheels"]["steps"]
            if step.get("uses", "").startswith("pypa/cibuildwheel@")]
    match = len(uses) == 1 and re.fullmatch(r"pypa/cibuildwheel@v(\d+\.\d+\.\d+)", uses[0])
    if not match:
        sys.exit(f"{WORKFLOW}: the cibuildwheel action is not pinned to one version: {uses}")
    return match[1]


def main():
    with open(WORKFLOW) as stream:
        workflow = yaml.safe_load(stream)
    jobs = workflow["jobs"]["wheels"]["strategy"]["matrix"]["include"]
    pinned = workflow_cibuildwheel(workflow)
    if version("cibuildwheel") != pinned:
        sys.exit(f"cibuildwheel {version('cibuildwheel')} here, {pinned} in {WORKFLOW}")
    print(f"  cibuildwheel {pinned}, as in the workflow")
    covered = set()
    for job in jobs:
        if job["runner"] not in LIVE_RUNNERS:
            sys.exit(f"{job['name']}: runner {job['runner']} is not a live hosted runner")
        system = system_of(job["runner"])
        key = (system, job["archs"])
        if key not in EXPECTED_PLATFORM:
            sys.exit(f"{job['name']}: no wheels wanted for {key}")
        covered.add(key)
        shown = subprocess.run(
            [sys.executable, "-m", "cibuildwheel", "--platform", system,
             "--print-build-identifiers", "."],
            env={**os.environ, "CIBW_ARCHS": job["archs"]},
            capture_output=True, text=True, check=True)
        identifiers = shown.stdout.split()
        wanted = [f"{version}-{EXPECTED_PLATFORM[key]}" for version in ("cp311", "cp312", "cp313")]
        if sorted(identifiers) != sorted(wanted):
            sys.exit(f"{job['name']}: cibuildwheel would build {identifiers}, not {wanted}")
        print(f"  {job['name']}: {' '.join(identifiers)}")
    missing = set(EXPECTED_PLATFORM) - covered
    if missing:
        sys.exit(f"{WORKFLOW}: no job builds for {sorted(missing)}")


if __name__ == "__main__":
    main()
