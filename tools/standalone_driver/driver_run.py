"""Starts the standalone driver under Wine beside the program it drives."""
import subprocess


def run_driver(command, timeout):
    """Runs the driver once; answers its CompletedProcess (stdout as bytes).
    scripts/wine-run starts a 64-bit program with the 64-bit loader itself, so
    no launcher process stands between the driver and its start."""
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=timeout)
