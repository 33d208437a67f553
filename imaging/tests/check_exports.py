#!/usr/bin/python3
"""Checks the export list of the Winelib Rastergem60: every function the public
headers declare with RG_EXPORT is in the joined .spec, every .spec entry is
defined in rastergem60.dll.so, and no name is listed twice. A function missing
from the .spec would build fine and then be absent for GetProcAddress."""
import pathlib
import re
import subprocess
import sys


def main(include_dir, spec, dll_so):
    declared = set()
    for header in pathlib.Path(include_dir).rglob("*.h"):
        text = header.read_text(encoding="utf-8", errors="replace")
        declared |= set(re.findall(r"RG_EXPORT[^;{(]*?\b(_rg6_\w+)\s*\(", text, re.S))
    listed = []
    for line in pathlib.Path(spec).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line.startswith("@"):
            fields = line.split()
            name = next((f.split("(")[0] for f in fields[2:] if not f.startswith("-")), None)
            if name:
                listed.append(name)
    nm = subprocess.run(["nm", "-D", "--defined-only", dll_so], capture_output=True, text=True, check=True)
    defined = {l.split()[-1] for l in nm.stdout.splitlines() if l.strip()}

    problems = []
    dupes = sorted({n for n in listed if listed.count(n) > 1})
    problems += [f"listed twice in the .spec: {n}" for n in dupes]
    problems += [f"declared but not exported (add to an exports*.spec): {n}" for n in sorted(declared - set(listed))]
    problems += [f"in the .spec but not defined in the library: {n}" for n in sorted(set(listed) - defined)]
    for p in problems:
        print(p)
    print(f"{len(declared)} declared, {len(listed)} listed, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
