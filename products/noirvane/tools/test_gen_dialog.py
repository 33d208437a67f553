#!/usr/bin/python3
"""The dialog generator refuses data that the framework would read differently
from what the data mean; run by ctest on a copy of the data with one fault each."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), 'data')


def run(data, out):
    return subprocess.run([sys.executable, os.path.join(HERE, 'gen_dialog.py'), data, out],
                          capture_output=True, text=True)


def edit(path, old, new):
    """Replaces old by new; new None removes the line that starts with old."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    if old not in text:
        raise AssertionError('%s does not hold %r' % (path, old))
    if new is None:
        lines = text.split('\n')
        text = '\n'.join(l for l in lines if not l.startswith(old))
    else:
        text = text.replace(old, new, 1)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


# (file, text to replace, replacement, words the refusal must contain)
FAULTS = [
    # A digit and a colon inside a text would start a second entry.
    ('lang/ENGLISHTEXT.TXT', '3:The \'Opacity\' slider sets', '3:The \'Opacity\' slider at 1:2 sets', 'entries on one line'),
    # A help text that lost its translation.
    ('lang/GERMANTEXT.TXT', '3:Der Regler', None, 'ids differ'),
    # A comment that the framework would read as an entry.
    ('lang/GERMANTEXT.TXT', '\n3:Der Regler', '\n//3:Der Regler', 'comment line'),
    # A control text only one language has.
    ('lang/GERMANCONTROLS.TXT', '84:Reset', None, 'keys differ'),
    # Below id 257 a backslash is shown as it is.
    ('lang/ENGLISHTEXT.TXT', '21:The \'Intensity\' slider sets', '21:The \'Intensity\'\\slider sets', 'backslash'),
    # A character the language files cannot carry.
    ('lang/ENGLISHCONTROLS.TXT', '84:Reset', '84:Reset \u2713', 'code page 1252'),
    # A control index beyond the control count, and a group naming a control that is not created.
    ('controls.csv', '\n128,10,', '\n9128,10,', 'out of range'),
    ('groups.csv', '24 42 286 56', '24 42 286 63', 'not created'),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out')
        good = run(DATA, out)
        if good.returncode != 0:
            failures.append('the data as they are: ' + good.stdout + good.stderr)
        for name, old, new, words in FAULTS:
            data = os.path.join(tmp, 'data')
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(DATA, data)
            edit(os.path.join(data, name), old, new)
            result = run(data, out)
            message = result.stdout + result.stderr
            if result.returncode == 0 or words not in message:
                failures.append('%s (%s): %s' % (name, words, message.strip() or 'accepted'))
    for f in failures:
        print('FAIL', f)
    print('%d faults refused, %d not' % (len(FAULTS) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
