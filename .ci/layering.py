"""Fails when a source under src/ includes a header from a higher layer.

Layers, lowest first (a folder may include its own headers and those of any
lower layer, never a higher one nor a sibling of its own layer):

  0  core, platform, compat   what all native code shares (these three may
                              include one another)
  1  arith                    the arithmetic of forms: sums, scaling, merges
  2  products, qubo           operations that build on arith, independent of
                              each other
  3  binding                  the only code that touches Python
  4  types                    the Lin and Quad objects
  5  lib, arrays              the two modules, independent of each other

Usage: python .ci/layering.py [source root]   (default: src beside .ci)
"""

from __future__ import annotations

import re
import sys
from pathlib import Path

LAYERS = {
    "core": 0, "platform": 0, "compat": 0,
    "arith": 1,
    "products": 2, "qubo": 2,
    "binding": 3,
    "types": 4,
    "lib": 5, "arrays": 5,
}
# Folders of one layer that may include each other.
SHARED_LAYERS = {0}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def allowed(source: str, target: str) -> bool:
    if source == target:
        return True
    low, high = LAYERS[target], LAYERS[source]
    return low < high or (low == high and low in SHARED_LAYERS)


def violations(root: Path) -> list[str]:
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".hpp", ".cpp", ".h", ".cc"} or not path.is_file():
            continue
        source = path.relative_to(root).parts[0]
        if source not in LAYERS:
            found.append(f"{path}: folder {source}/ has no layer")
            continue
        for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if "/" not in header:
                continue  # generated headers, found on the build's own path
            target = header.split("/", 1)[0]
            if target not in LAYERS:
                found.append(f"{path}: includes {header}, whose folder has no layer")
            elif not allowed(source, target):
                found.append(f"{path}: {source}/ (layer {LAYERS[source]}) includes "
                             f"{header} (layer {LAYERS[target]})")
    return found


def main(argv: list[str]) -> int:
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    found = violations(root)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"{len(found)} include(s) against the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
