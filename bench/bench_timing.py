"""Timing helpers shared by the benchmark scripts: the library's here in bench/
(found beside them) and the products' comparison scripts (scripts/bench puts
this folder on PYTHONPATH).

The machine is shared: every figure is the least of a few runs, the one the
other load disturbed least, and ratios taken in one run are what to compare."""
import os
import sys
import time

import numpy as np


def best(fn, rounds=2, warmup=0):
    """The shortest wall time of `rounds` calls of fn, in milliseconds, after
    `warmup` calls that are not timed."""
    for _ in range(warmup):
        fn()
    least = float("inf")
    for _ in range(max(1, rounds)):
        t0 = time.perf_counter()
        fn()
        least = min(least, time.perf_counter() - t0)
    return least * 1000.0


def best_mean(fn, min_time=0.5, rounds=3):
    """The least, over `rounds` batches, of the mean wall time of one call in a
    batch that runs for at least `min_time` seconds, in milliseconds: the same
    measure as a bench program's row (its mean over MinTime), so that short
    operations are compared alike on both sides."""
    fn()
    least = float("inf")
    for _ in range(max(1, rounds)):
        calls = 0
        t0 = time.perf_counter()
        while True:
            fn()
            calls += 1
            elapsed = time.perf_counter() - t0
            if elapsed >= min_time:
                break
        least = min(least, elapsed / calls)
    return least * 1000.0


def least_by_case(benchmarks):
    """{(name without BM_, first argument, threads): least real time} over a
    bench program's JSON rows named NAME/ARG/THREADS, its aggregate rows left out."""
    times = {}
    for b in benchmarks:
        if b.get("run_type") == "aggregate":
            continue
        name, arg, threads = b["name"].split("/")[:3]
        key = (name.replace("BM_", ""), int(arg), int(threads))
        times[key] = min(times.get(key, b["real_time"]), b["real_time"])
    return times


def quiet_cpu(rounds=2):
    """The processor a short probe finds quickest. On a shared machine single
    processors can be much slower than the rest for a while (another guest's
    load): one-thread runs of both sides go on this one. The affinity is left
    as it was."""
    cpus = sorted(os.sched_getaffinity(0))
    a = np.arange(1 << 20, dtype=np.float64)

    def probe(cpu):
        os.sched_setaffinity(0, {cpu})
        return best(lambda: np.sqrt(a, out=a), rounds)

    try:
        return min(cpus, key=probe)
    finally:
        os.sched_setaffinity(0, set(cpus))


def echo_rows(stream=None):
    """Passes a bench program's output through to stdout as it comes and returns
    its lines split into words."""
    rows = []
    for line in stream if stream is not None else sys.stdin:
        sys.stdout.write(line)
        rows.append(line.split())
    sys.stdout.flush()
    return rows


def measures(rows, tag="measure"):
    """{(name, threads): ms} from the rows "TAG NAME THREADS MS"."""
    return {(p[1], int(p[2])): float(p[3]) for p in rows if len(p) == 4 and p[0] == tag}


def speedups(times):
    """(name, threads, speed-up over the one-thread run) for every entry of
    {(name, threads): ms} that has a one-thread run beside it, in order."""
    for (name, threads), ms in sorted(times.items()):
        one = times.get((name, 1))
        if one is not None and threads > 1 and ms > 0:
            yield name, threads, one / ms


def print_speedups(times):
    """Prints speedups(times) against the products' target, 0.8 x N up to 8
    threads and 0.7 x N on more (all of a larger machine's processors)."""
    print("Speed-up over one thread (target >= 0.8 x N up to 8 threads, 0.7 x N beyond):")
    for name, threads, up in speedups(times):
        target = 0.8 * threads if threads <= 8 else 0.7 * threads
        print("  %-28s %2d threads: %5.2fx (target >= %.1f) %s"
              % (name, threads, up, target, "met" if up >= target else "not met"))


def ratio(ours, theirs, target=1.0):
    """ours/theirs at equal threads with the target beside it."""
    return "ours/theirs %.2f (target <= %.1f)" % (ours / theirs, target)


def ramp_picture(width=6000, height=4000, channels=3):
    """The products' bench picture: byte i of the interleaved image is
    (i * 37) >> 3, as the bench programs fill theirs."""
    i = np.arange(width * height * channels, dtype=np.int64)
    return ((i * 37) >> 3).astype(np.uint8).reshape(height, width, channels)
