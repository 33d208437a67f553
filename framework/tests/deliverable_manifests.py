#!/usr/bin/python3
"""Every deliverable of a lane carries a manifest for the common controls of
version 6: resource 1 of a program (the standalone editions, the installer),
resource 2 of a plug-in (which activates it around its windows). Read back
from the built files with llvm-readobj.

usage: deliverable_manifests.py BIN_FOLDER
"""
import os
import re
import subprocess
import sys


def manifests(path):
    """The manifests of a PE file: {resource id: text}."""
    out = subprocess.run(["llvm-readobj", "--coff-resources", path], stdout=subprocess.PIPE, check=True,
                         text=True).stdout
    found, current, data, inside = {}, None, [], False
    in_manifest = False
    for line in out.splitlines():
        s = line.strip()
        if s.startswith("Type: "):
            in_manifest = s.startswith("Type: MANIFEST")
        elif in_manifest and s.startswith("Name: (ID "):
            current = int(re.match(r"Name: \(ID (\d+)\)", s).group(1))
        elif in_manifest and s == "Data (":
            inside, data = True, []
        elif inside and s == ")":
            inside = False
            found[current] = bytes.fromhex("".join(data)).decode("utf-8", "replace")
        elif inside:
            m = re.match(r"[0-9A-F]+: ((?:[0-9A-F]{2,8} ?)+)", s)
            if m:
                data.append(m.group(1).replace(" ", ""))
    return found


def main():
    folder = sys.argv[1]
    wanted = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".8bf"):
            wanted[name] = 2
        elif re.search(r"(ST|LR)\.exe$", name) or name == "ExternalEditorInstaller.exe":
            wanted[name] = 1
    failures = [] if wanted else ["no deliverables in " + folder]
    for name, rid in wanted.items():
        text = manifests(os.path.join(folder, name)).get(rid, "")
        if 'name="Microsoft.Windows.Common-Controls"' not in text or 'version="6.0.0.0"' not in text:
            failures.append(f"{name}: no manifest {rid} asking for the common controls 6")
        else:
            print(f"{name}: manifest {rid}, common controls 6")
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
