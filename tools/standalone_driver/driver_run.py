"""Starts the standalone driver under Wine beside the program it drives."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'wine_program'))
from wine_program import run_program  # noqa: E402


def run_driver(command, timeout):
    """Runs the driver once; answers its CompletedProcess (stdout as bytes).
    scripts/wine-run starts a 64-bit program with the 64-bit loader itself, so
    no launcher process stands between the driver and its start. A run that
    ends without an answer is named (wine_program)."""
    return run_program(command, timeout, text=False)


def drive_program(program_command, driver_command, timeout):
    """Starts the program, runs the driver beside it and waits for the program
    to end (stopping it when it does not); answers the driver's exit code and
    what it printed, which is also shown."""
    program = subprocess.Popen(program_command, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        driver = run_driver(driver_command, timeout)
        said = driver.stdout.decode("utf-8", "replace").replace("\r", "")
        print(said)
        if driver.returncode != 0:
            print("the driver: " + driver.ended())
        try:
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            print("the program did not end: stopped")
    finally:
        if program.poll() is None:
            program.kill()
    return driver.returncode, said
