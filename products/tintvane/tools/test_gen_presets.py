#!/usr/bin/python3
"""The preset generator refuses faulty preset rows; run by ctest on copies of
data/presets.csv with one fault each, and once on the data as they are."""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), 'data')


def cells(row):
    return [int(v) for v in row[1:]]


# (row, change of its cells, words the refusal must contain)
def set_cell(i, v):
    def change(c):
        c[i] = v
        return c
    return change


FAULTS = [
    (247, set_cell(4, 301), 'outside'),                 # Blue (80A): Color 45 = 301, range -300..300
    (247, set_cell(1, 27), 'does not fit'),             # a group that does not exist
    (289, set_cell(3, 4), 'no item'),                   # grad type 4 is the separator
    (287, set_cell(2, 200), 'does not fit'),            # a count past the row
    (287, set_cell(2, 40), 'values for a list'),        # more values than the grad's list
    (2, set_cell(10, 160), 'curve values'),             # a curve point above 159
    (4, set_cell(0, 2), 'values after the last entry'), # one entry fewer than the row holds
    (479, set_cell(102, 5), 'values after the last entry'),
    (0, set_cell(5, 1), 'without a preset holds values'),
    (290, lambda c: list(cells(ROWS[289])), 'are the same'),
]


def run(data, out):
    return subprocess.run([sys.executable, os.path.join(HERE, 'gen_presets.py'), data, out],
                          capture_output=True, text=True)


ROWS = list(csv.reader(open(os.path.join(DATA, 'presets.csv'), encoding='utf-8')))[1:]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'table.cpp')
        good = run(DATA, out)
        if good.returncode != 0:
            print('the data as they are are refused:', good.stderr)
            return 1
        for row, change, words in FAULTS:
            data = os.path.join(tmp, 'data')
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(DATA, data)
            rows = [list(r) for r in ROWS]
            rows[row] = [rows[row][0]] + [str(v) for v in change(cells(rows[row]))]
            with open(os.path.join(data, 'presets.csv'), 'w', encoding='utf-8', newline='') as f:
                w = csv.writer(f, lineterminator='\n')
                w.writerow(['row'] + ['c%d' % k for k in range(103)])
                w.writerows(rows)
            result = run(data, out)
            if result.returncode == 0 or words not in result.stderr:
                print('row %d: expected a refusal with "%s", got %d: %s' % (row, words, result.returncode,
                                                                             result.stderr.strip()))
                failures += 1
    print('%d faults checked, %d not refused as expected' % (len(FAULTS), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
