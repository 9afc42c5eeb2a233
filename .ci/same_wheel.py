"""Usage: python .ci/same_wheel.py A.whl B.whl
Fails unless the two wheels hold the same files with the same bytes (the
archives' time stamps aside)."""

import sys
import zipfile

a, b = (zipfile.ZipFile(path) for path in sys.argv[1:3])
names = sorted(set(a.namelist()) | set(b.namelist()))
differ = [n for n in names if n not in a.namelist() or n not in b.namelist() or a.read(n) != b.read(n)]
if differ:
    sys.exit(f"the wheels differ in: {', '.join(differ)}")
print(f"  same {len(names)} files")
