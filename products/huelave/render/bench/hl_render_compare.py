#!/usr/bin/python3
"""Reads huelave_bench's output (the correction on the framework's threads under
Wine) and prints its speed-ups over one thread. The correction as a whole has
no counterpart; the Lab round trip is compared in the engine's section.
Usage: huelave_bench.exe | hl_render_compare.py (scripts/bench puts bench/ on PYTHONPATH)"""
import os

from bench_timing import echo_rows, measures, print_speedups


def main():
    times = measures(echo_rows(), "bench")
    print_speedups(times)
    print("the correction as a whole: no counterpart")
    print("load average while measuring: %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))


if __name__ == "__main__":
    main()
