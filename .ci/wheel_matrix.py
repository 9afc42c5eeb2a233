"""Usage: python .ci/wheel_matrix.py

Checks the hosted CI's wheel matrix without running it: the workflow file
parses, and for each of its jobs cibuildwheel (with the pyproject.toml
settings and the job's architecture) would build exactly CPython 3.11, 3.12
and 3.13 for that job's platform and architecture."""

import os
import subprocess
import sys

import yaml

WORKFLOW = ".github/workflows/wheels.yml"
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


def main():
    with open(WORKFLOW) as stream:
        workflow = yaml.safe_load(stream)
    jobs = workflow["jobs"]["wheels"]["strategy"]["matrix"]["include"]
    covered = set()
    for job in jobs:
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
