#!/usr/bin/python3
"""The preset generator refuses faulty preset data; run by ctest on copies of
the data with one fault each, and once on the data as they are."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), 'data')

# (text to replace, replacement, words the refusal must contain)
FAULTS = [
    ('3\tOrthochromatic\tOrthochromatisch\t7=-100,', '3\tOrthochromatic\tOrthochromatisch\t7=-101,', 'outside'),
    ('16\tRed\tRot\t9=86', '16\tRed\tRot\t10=86', 'has no key'),
    ('16\tRed\tRot\t9=86', '16\tRed\tRot\t9=86,1,2,3,4,5,6,7,8,9', 'takes 9 values'),
    ('10\tQuarrowe 1\tQuarrowe 1\t3=7,75', '10\tQuarrowe 1\tQuarrowe 1\t3=7,75,1', 'takes 2 values'),
    ('/0,0,27,20,159,139', '/0,0,27,20,159,160', 'outside 0..159'),
    ('/0,0,27,20,159,139', '/' + ','.join(['0,0'] * 17), 'point pairs'),
    ('0\tNone\tAus\t-\n', '', '688 presets'),
    ('1\tAged Photo\t', '0\tAged Photo\t', 'category 0 where category 1 runs'),
    ('1\tAlbumen Print\tAlbuminabzug\t0=', '1\tAlbumen Print\tAlbuminabzug\t-\n#0=', 'only a None row'),
    ('5\tRed\tRot\t', '5\tRed\t\t', 'name is missing'),
    ('3\tNone (Digital)\tAus (Digital)', '3\tNone (Digital)\tKeine', 'must read'),
    ('16\tRed\tRot\t9=86', '16\tRed\tRot\t9=eighty', 'not a number'),
]


def run(data, out):
    return subprocess.run([sys.executable, os.path.join(HERE, 'gen_presets.py'), data, out],
                          capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'table.cpp')
        good = run(DATA, out)
        if good.returncode != 0:
            print('the data as they are are refused:', good.stderr)
            return 1
        for old, new, words in FAULTS:
            if words is None:
                continue
            data = os.path.join(tmp, 'data')
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(DATA, data)
            path = os.path.join(data, 'presets.txt')
            with open(path, encoding='utf-8') as f:
                text = f.read()
            if old not in text:
                print('fixture text not found:', repr(old))
                failures += 1
                continue
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text.replace(old, new, 1))
            r = run(data, out)
            if r.returncode == 0 or words not in r.stderr:
                print('not refused as expected (%r): rc %d, %s' % (words, r.returncode, r.stderr.strip()))
                failures += 1
    print('%d faults checked, %d failures' % (sum(1 for f in FAULTS if f[2]), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
