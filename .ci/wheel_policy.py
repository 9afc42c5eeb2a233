"""Usage: python .ci/wheel_policy.py WHEEL manylinux_X_Y
Fails unless `auditwheel show` (run by this interpreter) finds WHEEL
consistent with manylinux_X_Y or an older glibc, the wheel's file name
carries that tag (pip installs by the name, not by the contents), and each
extension module's name carries the ABI tag of the wheel's interpreter and
architecture (veltranefunc.cpython-311-aarch64-linux-gnu.so): a module
named veltranefunc.so would be loaded by any CPython sharing its folder."""

import os
import re
import subprocess
import sys
import zipfile

# The names auditwheel may still print for the oldest policies.
LEGACY = {"manylinux1": (2, 5), "manylinux2010": (2, 12), "manylinux2014": (2, 17)}


def glibc_of(tag):
    """The glibc version a manylinux platform tag asks for, or None."""
    match = re.fullmatch(r"manylinux_(\d+)_(\d+)(?:_\w+)?", tag)
    if match:
        return int(match[1]), int(match[2])
    return LEGACY.get(re.sub(r"_(x86_64|i686|aarch64|ppc64le|s390x)$", "", tag))


def main(wheel, wanted):
    needed = glibc_of(wanted)
    if needed is None:
        sys.exit(f"not a manylinux tag: {wanted}")
    shown = subprocess.run([sys.executable, "-m", "auditwheel", "show", wheel],
                           capture_output=True, text=True)
    # auditwheel wraps its sentences at the terminal's width.
    text = " ".join(shown.stdout.split())
    match = re.search(r'consistent with the following platform tag: "([^"]+)"', text)
    if shown.returncode != 0 or not match:
        sys.exit(f"auditwheel show gave no platform tag for {wheel}:\n"
                 f"{shown.stdout}{shown.stderr}")
    policy = match[1]
    glibc = glibc_of(policy)
    if glibc is None or glibc > needed:
        sys.exit(f"{wheel} is {policy}, not {wanted} or older:\n"
                 f"{shown.stdout}")
    tags = re.fullmatch(r".*-([^-]+)\.whl", wheel)[1].split(".")
    if not any(glibc_of(tag) is not None and glibc_of(tag) <= needed for tag in tags):
        sys.exit(f"{wheel}: its name has no tag that installs on glibc {needed[0]}.{needed[1]}")
    print(f"  auditwheel: {policy} (at most {wanted} wanted)")
    check_module_names(wheel)


def check_module_names(wheel):
    _, _, python, _, platform = os.path.basename(wheel)[:-len(".whl")].split("-")
    arch = re.search(r"_(x86_64|i686|aarch64|ppc64le|s390x)$", platform.split(".")[0])[1]
    suffix = f".cpython-{python.removeprefix('cp')}-{arch}-linux-gnu.so"
    modules = [name for name in zipfile.ZipFile(wheel).namelist()
               if name.endswith(".so") and "/" not in name]
    untagged = [name for name in modules if not name.endswith(suffix)]
    if not modules or untagged:
        sys.exit(f"{wheel}: modules {modules} are not all named *{suffix}")
    print(f"  modules: {' '.join(modules)}")


if __name__ == "__main__":
    main(*sys.argv[1:3])
