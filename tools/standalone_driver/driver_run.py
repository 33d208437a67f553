"""Starts the standalone driver under Wine beside the program it drives."""
import subprocess
import time

# What Wine's launcher prints when it could not start a program at all; seen
# now and then when the driver starts in the same instant as the program in a
# new prefix. The driver itself never ran, so it is started once more.
NOT_STARTED = "Application could not be started"


def run_driver(command, timeout):
    """Runs the driver; answers its CompletedProcess (stdout as bytes)."""
    for attempt in range(2):
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=timeout)
        if attempt or NOT_STARTED not in done.stdout.decode("utf-8", "replace"):
            return done
        print("note: Wine could not start the driver; starting it again")
        time.sleep(2)
    return done
