"""What a product's plug-in check does with the test host: runs it on the
plug-in (paths under the work folder handed over as Z: paths), stops the check
when a run that must succeed does not, and collects the failed checks."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'wine_program'))
from wine_program import run_program  # noqa: E402


class PluginRun:
    def __init__(self, wine_run, host, plugin, work, timeout):
        self.wine_run, self.host, self.plugin, self.work, self.timeout = wine_run, host, plugin, work, timeout
        self.failures = []
        os.makedirs(work, exist_ok=True)

    def check(self, ok, message):
        if not ok:
            self.failures.append(message)
            print('FAIL:', message)

    def path(self, name):
        return os.path.join(self.work, name)

    def run(self, *args, expect_ok=True):
        z = lambda p: 'Z:' + os.path.abspath(p) if p.startswith(self.work) else p
        try:
            out = run_program([self.wine_run, self.host, self.plugin] + [z(a) for a in args], self.timeout)
        except subprocess.TimeoutExpired as e:
            sys.exit(f'filterhost did not end {args}: {e.stdout}')
        if expect_ok and (out.returncode != 0 or 'Start: 0' not in out.stdout):
            sys.exit(f'filterhost failed {args}: {out.ended(tail=4000)}')
        return out


def requested_bands(stdout):
    """The output rectangles (left, top, right, bottom, rate) a run's --trace
    lists, the empty closing request left out."""
    found = re.findall(r'^  in \S+ out \((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\) rate (\d+)\s*$', stdout, re.M)
    return [tuple(map(int, r)) for r in found if r[:2] != r[2:4]]


def cloak_shift_cases(run, check, marker, restore, args, cloaked):
    """Shift held on the keyboard as the filter starts turns Cloak Mode off for
    good: the dialog shows and the marker reads 0. The host lets the key go once
    the dialog shows, so a later start with the marker on is cloaked again.
    restore() puts the product's stored settings back before each start; args(tag)
    gives the run's input and output; cloaked(tag, out) tells a cloaked run."""
    for tag, shift in (('cloak_shift', True), ('cloak_after_shift', False)):
        with open(marker, 'wb') as fh:
            fh.write(b'111111\n')
        restore()
        held = ['--hold-shift'] if shift else []
        out = run(*args(tag), '--dialog', '--cancel-after', '3000' if shift else '20000', *held,
                  expect_ok=False)
        if shift:
            check(re.search(r'^Start: 1$', out.stdout, re.M) is not None,
                  f'{tag}: the dialog was not shown with Shift held: {out.stdout[-300:]}')
            text = open(marker, 'rb').read()
            check(text.strip() == b'0', f'{tag}: the marker reads {text!r}')
        else:
            check('Start: 0' in out.stdout and cloaked(tag, out),
                  f'{tag}: the start after the Shift run was not cloaked (the key stayed down?): {out.stdout[-300:]}')
