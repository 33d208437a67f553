#!/usr/bin/env python3
"""Samples per function of a `perf record` of a bench under Wine (never a test).

Wine maps the PE program where its header asks, so the sample addresses match
the program's own symbols. Kernel samples are charged to the function the same
thread last ran in user space (page faults land on the pass that touched the
page). Compare counts with a compute-bound function of the same run: ratios
stand up to a busy machine far better than times.

  perf record -F 2000 -o run.data -- scripts/wine-run build/windows-x64/bin/tonarch_bench.exe 1 16bit-default
  perf script -i run.data -F tid,ip,dso | perf_functions.py build/windows-x64/bin/tonarch_bench.exe [top]

With `-F tid,ip,sym,dso` and a third argument (names, comma-separated), it
also lists the kernel functions charged to the program's functions whose
names hold those: a page fault, a wait for a lock and a release of memory
(the zapping of its pages) look alike in the counts above.
"""
import bisect
import collections
import subprocess
import sys


def symbols(program):
    out = subprocess.run(["x86_64-w64-mingw32-nm", "-C", "--defined-only", program], capture_output=True, text=True,
                         check=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tT":
            name = parts[2].replace("(anonymous namespace)", "anon").split("(")[0]
            table.append((int(parts[0], 16), name))
    table.sort()
    return [a for a, _ in table], [n for _, n in table]


def main():
    addresses, names = symbols(sys.argv[1])
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    wanted = sys.argv[3].split(",") if len(sys.argv) > 3 else []
    user, kernel, last = collections.Counter(), collections.Counter(), {}
    inside = collections.defaultdict(collections.Counter)
    for line in sys.stdin:
        parts = line.split()
        if len(parts) < 3:
            continue
        tid, ip, dso = parts[0], int(parts[1], 16), parts[-1]
        if "kallsyms" in dso:
            kernel[last.get(tid, "?")] += 1
            for w in wanted:
                if len(parts) > 3 and w in last.get(tid, "?"):
                    inside[w][parts[2]] += 1
        elif "perf-" in dso or dso.endswith(".exe)"):
            i = bisect.bisect_right(addresses, ip) - 1
            last[tid] = names[i] if i >= 0 else "?"
            user[last[tid]] += 1
    print("user kernel function")
    for name, count in user.most_common(top):
        print(f"{count:5d} {kernel[name]:5d} {name}")
    print(f"{sum(user.values()):5d} {sum(kernel.values()):5d} all")
    for w in wanted:
        print(f"kernel under {w} ({sum(inside[w].values())}):",
              ", ".join(f"{name} {count}" for name, count in inside[w].most_common(8)))


if __name__ == "__main__":
    main()
