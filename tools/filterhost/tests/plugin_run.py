"""What a product's plug-in check does with the test host: runs it on the
plug-in (paths under the work folder handed over as Z: paths), stops the check
when a run that must succeed does not, and collects the failed checks."""
import os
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
