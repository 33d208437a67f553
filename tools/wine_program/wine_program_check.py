#!/usr/bin/python3
"""How wine_program names a run's end: a program that ran, one that refused its
arguments (its own message kept, Wine's module lines taken out), one that Wine
never loaded and one ended by a signal; and that scripts/wine-exe starts a
program again after Wine's own start-up failure (its shared user data not
mapped), and after nothing else.

usage: wine_program_check.py WINE_RUN FILTERHOST PLUGIN"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import run_program  # noqa: E402

wine_run, host, plugin = sys.argv[1:4]
failures = []
# (what, command, exit code or None for any non-zero, started, words in ended(), words in stderr)
CASES = [
    ('a run that lists the plug-in', [wine_run, host, plugin], 0, True, 'the program was started', None),
    ('an unknown option', [wine_run, host, plugin, '--no-such-option'], 2, True, 'exit code 2',
     'unknown option --no-such-option'),
    ('a program that is not there', [wine_run, '/nonexistent/none.exe'], None, False,
     'Wine never loaded the program', None),
    ('an end by a signal', ['sh', '-c', 'kill -TERM $$'], -15, False, 'ended by signal SIGTERM', None),
]
for what, command, code, started, said, err in CASES:
    run = run_program(command, 120)
    ended = run.ended()
    problems = []
    if (run.returncode != code) if code is not None else run.returncode == 0:
        problems.append(f'exit code {run.returncode}')
    if run.started != started:
        problems.append(f'started {run.started}')
    if said not in ended:
        problems.append(f'said {ended!r}')
    if err and err not in run.stderr:
        problems.append(f'stderr {run.stderr!r}')
    if 'trace:loaddll' in run.stderr:
        problems.append('the module lines were left in stderr')
    if problems:
        failures.append(what)
        print(f'FAIL: {what}: ' + '; '.join(problems))

# Wine's start-up failure (as Wine words it) is started again by scripts/wine-exe;
# any other end is not. A stand-in `wine` first on PATH plays the loader.
wine_exe = os.path.join(os.path.dirname(wine_run), 'wine-exe')
with tempfile.TemporaryDirectory() as tmp:
    count = os.path.join(tmp, 'count')
    loader = os.path.join(tmp, 'wine')
    program = os.path.join(tmp, 'program.exe')  # not a 64-bit image: wine-exe takes `wine`
    open(program, 'w').close()
    env = dict(os.environ, PATH=tmp + os.pathsep + os.environ.get('PATH', ''))
    for what, fails, code, tries in (('the start-up failure once', 1, 0, 2), ('the start-up failure always', 9, 1, 3),
                                     ('another start failure', 9, 1, 1)):
        words = 'failed to map the shared user data' if what != 'another start failure' else 'could not load ntdll.so'
        with open(count, 'w') as f:
            f.write('')
        with open(loader, 'w') as f:
            f.write(f'#!/bin/sh\necho x >>{count}; [ $(wc -l <{count}) -gt {fails} ] && exit 0\n'
                    f'echo "err:virtual:virtual_alloc_first_teb wine: {words}: c0000018" >&2; exit 1\n')
        os.chmod(loader, 0o755)
        run = run_program([wine_exe, program], 60, env=env)
        with open(count) as f:
            n = len(f.readlines())
        if run.returncode != code or n != tries:
            failures.append(what)
            print(f'FAIL: {what}: exit code {run.returncode} after {n} tries')

print('failures:', len(failures))
sys.exit(1 if failures else 0)
