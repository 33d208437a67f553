"""Runs a Windows program under Wine for a check and says how it ended, so that
a run that gives no answer names its end: the exit code or the signal, Wine's
own error lines, the time it took and whether Wine started the program at all.

Wine is asked for its error lines (a DLL not found, an unhandled exception) and
for one line per module it loads; the module lines are taken out of stderr
again and only tell whether the program's own image was loaded. Standard error
goes to a file, never a pipe: a desktop or service process that the program
starts inherits it and would keep a pipe open after the program has ended."""
import os
import re
import signal
import subprocess
import tempfile
import time

# Wine's trace lines of its module loader; one for a module it has mapped reads
# 0124:trace:loaddll:build_module Loaded L"Z:\\w\\bin\\filterhost.exe" at 0000000140000000: native
_TRACE = re.compile(r'^[0-9a-f]+:trace:loaddll:')
_LOADED = re.compile(r'^[0-9a-f]+:trace:loaddll:\S+ Loaded L"(.*)" at ')


class ProgramRun(subprocess.CompletedProcess):
    """A finished run: `started` is whether Wine loaded the program's image,
    `modules` how many modules it loaded, `elapsed` the seconds it took."""

    def __init__(self, args, returncode, stdout, stderr, started, modules, elapsed):
        super().__init__(args, returncode, stdout, stderr)
        self.started, self.modules, self.elapsed = started, modules, elapsed

    def ended(self, tail=400):
        """One line on how the run ended, for a check's failure message."""
        if self.returncode < 0:
            try:
                how = 'ended by signal ' + signal.Signals(-self.returncode).name
            except ValueError:
                how = f'ended by signal {-self.returncode}'
        else:
            how = f'exit code {self.returncode}'
        start = (f'the program was started ({self.modules} modules loaded)' if self.started else
                 'Wine never loaded the program' + (f' ({self.modules} other modules)' if self.modules else ''))
        text = lambda s: s.decode('utf-8', 'replace') if isinstance(s, bytes) else (s or '')
        out, err = text(self.stdout).strip(), text(self.stderr).strip()
        return (f'{how} after {self.elapsed:.2f} s; {start}; '
                f'stdout: {out[-tail:]!r}; stderr: {err[-tail:]!r}')


def _program_name(command):
    for a in command:
        if a.lower().endswith(('.exe', '.com')):
            return os.path.basename(a.replace('\\', '/')).lower()
    return None


def run_program(command, timeout, text=True, stdout=subprocess.PIPE, env=None, **kwargs):
    """subprocess.run of a Windows program (through scripts/wine-run or
    scripts/wine-exe) with stdin closed and standard error captured; answers a
    ProgramRun. A run past `timeout` raises subprocess.TimeoutExpired. Nothing
    is run again here: the one start Wine itself cannot make (its shared user
    data not mapped) is made again by scripts/wine-exe, which every start goes
    through."""
    env = dict(os.environ if env is None else env)
    env['WINEDEBUG'] = 'fixme-all,+loaddll'
    name = _program_name(command)
    with tempfile.TemporaryFile() as err_file:
        t0 = time.monotonic()
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=err_file, env=env,
                              timeout=timeout, **kwargs)
        elapsed = time.monotonic() - t0
        err_file.seek(0)
        raw = err_file.read().decode('utf-8', 'replace')
    started, modules, kept = False, 0, []
    for line in raw.splitlines(True):
        if not _TRACE.match(line):
            kept.append(line)
            continue
        m = _LOADED.match(line)
        if not m:
            continue
        modules += 1
        if name and os.path.basename(m.group(1).replace('\\\\', '/').replace('\\', '/')).lower() == name:
            started = True
    err = ''.join(kept)
    out = done.stdout
    if text:
        # As subprocess's text mode reads them: universal newlines.
        lines = lambda s: s.replace('\r\n', '\n').replace('\r', '\n')
        out = lines(out.decode('utf-8', 'replace')) if isinstance(out, bytes) else out
        err = lines(err)
    else:
        err = err.encode('utf-8')
    run = ProgramRun(done.args, done.returncode, out, err, started, modules, elapsed)
    # An end that leaves the check no answer to read is named here, for every
    # caller, whatever its own message shows.
    if run.returncode < 0 or not started or (stdout == subprocess.PIPE and not out):
        print(f'note: {name or command[0]} gave no answer: {run.ended()}', flush=True)
    return run
