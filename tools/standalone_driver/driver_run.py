"""Starts the standalone driver under Wine beside the program it drives."""
import subprocess


def run_driver(command, timeout):
    """Runs the driver once; answers its CompletedProcess (stdout as bytes).
    scripts/wine-run starts a 64-bit program with the 64-bit loader itself, so
    no launcher process stands between the driver and its start."""
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=timeout)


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
        try:
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            print("the program did not end: stopped")
    finally:
        if program.poll() is None:
            program.kill()
    return driver.returncode, said
