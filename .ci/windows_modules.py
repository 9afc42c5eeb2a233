"""Usage: python .ci/windows_modules.py PYTHON_DLL MODULE.pyd...

Fails unless each Windows extension module imports only from PYTHON_DLL
(python311.dll, say), KERNEL32 and the universal C runtime (its
api-ms-win-crt-* forwarders or ucrtbase), so that it loads beside any
CPython of its version with nothing else installed (the C++ runtime and the
threads are linked in), and exports its PyInit_<name> and nothing else."""

import os
import re
import subprocess
import sys

C_RUNTIME = re.compile(r"api-ms-win-crt-[a-z]+-l1-1-0\.dll|ucrtbase\.dll", re.IGNORECASE)


def imports_and_exports(path):
    shown = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True,
                           text=True, check=True).stdout
    imported = re.findall(r"^\s*DLL Name: (\S+)", shown, re.MULTILINE)
    table = shown.split("[Ordinal/Name Pointer] Table", 1)
    exported = re.findall(r"^\s*\[\s*\d+\] (\S+)", table[1], re.MULTILINE) if len(table) == 2 else []
    return imported, exported


def main(python_dll, modules):
    failures = 0
    for path in modules:
        name = os.path.basename(path).split(".")[0]
        imported, exported = imports_and_exports(path)
        failed = False
        others = [dll for dll in imported if dll.lower() not in (python_dll.lower(), "kernel32.dll")
                  and not C_RUNTIME.fullmatch(dll)]
        if others or python_dll.lower() not in map(str.lower, imported):
            print(f"{path} imports {imported}: only {python_dll}, KERNEL32 and the C runtime allowed",
                  file=sys.stderr)
            failed = True
        if exported != [f"PyInit_{name}"]:
            print(f"{path} exports {exported}, not PyInit_{name} alone", file=sys.stderr)
            failed = True
        failures += failed
        if not failed:
            print(f"    {os.path.basename(path)}: imports {len(imported)} DLLs "
                  f"({python_dll}, KERNEL32, the C runtime), exports PyInit_{name}")
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
