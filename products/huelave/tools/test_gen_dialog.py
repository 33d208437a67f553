#!/usr/bin/python3
"""Huelave's language files: the generator accepts the data as they are, writes
every language in code page 1252 with every id of the English files, and
refuses copies of the data with one fault each."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), 'data')
LANGUAGES = ['ENGLISH', 'GERMAN', 'DUTCH', 'FRENCH', 'SPANISH', 'PORTUGUESE', 'ROMANIAN']
ENTRY = re.compile(r'^(\d{1,3}):(.*)$')


def run(*args):
    return subprocess.run([sys.executable, os.path.join(HERE, 'gen_dialog.py')] + list(args),
                          capture_output=True, text=True)


def ids(text):
    return {int(m.group(1)) for m in map(ENTRY.match, text.split('\n')) if m}


def edit(name, ident, change):
    """A fault: the entry of one id in one file is changed (None removes it)."""
    def apply(lang_dir):
        path = os.path.join(lang_dir, name)
        lines = open(path, encoding='utf-8').read().split('\n')
        out = []
        for line in lines:
            m = ENTRY.match(line)
            if m and int(m.group(1)) == ident:
                text = change(m.group(2))
                if text is None:
                    continue
                line = '%d:%s' % (ident, text)
            out.append(line)
        open(path, 'w', encoding='utf-8').write('\n'.join(out))
    return apply


def append(name, line):
    def apply(lang_dir):
        with open(os.path.join(lang_dir, name), 'a', encoding='utf-8') as f:
            f.write('\n' + line + '\n')
    return apply


def english(name, ident):
    for line in open(os.path.join(DATA, 'lang', name), encoding='utf-8').read().split('\n'):
        m = ENTRY.match(line)
        if m and int(m.group(1)) == ident:
            return m.group(2)
    raise KeyError(ident)


# (fault, words the refusal must contain)
FAULTS = [
    (edit('FRENCHTEXT.TXT', 184, lambda t: None), 'ids missing [184]'),
    (edit('DUTCHCONTROLS.TXT', 254, lambda t: None), 'ids missing [254]'),
    (append('GERMANCONTROLS.TXT', '57:Extra'), 'not in the English file [57]'),
    (edit('ROMANIANCONTROLS.TXT', 109, lambda t: t.replace('Dominanta', 'Dominant\u0103')), 'code page 1252'),
    (edit('ROMANIANTEXT.TXT', 4, lambda t: t.replace('corectia', 'corec\u021bia')), 'code page 1252'),
    (edit('SPANISHCONTROLS.TXT', 60, lambda t: t.replace('-' * 40, '-' * 39, 1)), 'separators of 60'),
    (edit('PORTUGUESECONTROLS.TXT', 87, lambda t: t.replace('\\50%', '', 1)), 'separators of 87'),
    (edit('FRENCHTEXT.TXT', 246, lambda t: t.rsplit('\\', 1)[0]), 'separators of 246'),
    (edit('PORTUGUESETEXT.TXT', 181, lambda t: t.replace('%d%%', '%s%%', 1)), 'conversions of 181'),
    (edit('DUTCHTEXT.TXT', 184, lambda t: t.replace('%.1f', '', 1)), 'conversions of 184'),
    (edit('DUTCHTEXT.TXT', 256, lambda t: english('ENGLISHTEXT.TXT', 256)), 'text 256 is the English one'),
    (edit('SPANISHCONTROLS.TXT', 17, lambda t: english('ENGLISHCONTROLS.TXT', 17)), 'text 17 is the English one'),
    (edit('DUTCHCONTROLS.TXT', 79, lambda t: t.replace('Nederlands', 'Dutch')), 'same in every language'),
    (edit('ROMANIANTEXT.TXT', 4, lambda t: t.replace(', ', '\\', 1)), 'backslash below id 240'),
    (edit('FRENCHTEXT.TXT', 60, lambda t: 'Dominante.'), 'no sentence'),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out')
        good = run(DATA, out)
        if good.returncode != 0 or run('--check', DATA).returncode != 0:
            print('the data as they are are refused:', good.stderr)
            return 1
        # What the build carries: every language in code page 1252, CR LF, every English id.
        written = {}
        for lang in LANGUAGES:
            for kind in ('CONTROLS', 'TEXT'):
                raw = open(os.path.join(out, 'lang', lang + kind + '.TXT'), 'rb').read()
                text = raw.decode('cp1252')  # strict: an undecodable byte fails here
                if '\n' in text.replace('\r\n', ''):
                    print(lang + kind, 'has a line end without CR')
                    failures += 1
                written[lang + kind] = ids(text.replace('\r\n', '\n'))
        for lang in LANGUAGES[1:]:
            for kind in ('CONTROLS', 'TEXT'):
                if written[lang + kind] != written['ENGLISH' + kind]:
                    print(lang + kind, 'ids differ from English:', sorted(written[lang + kind] ^ written['ENGLISH' + kind]))
                    failures += 1
        rc = open(os.path.join(out, 'hl_language.rc')).read()
        for lang in LANGUAGES:
            for kind in ('CONTROLS', 'TEXT'):
                if not re.search(r'^%s%s\.TXT RAWTEXT ' % (lang, kind), rc, re.M):
                    print('the resource script lacks', lang + kind)
                    failures += 1
        for fault, words in FAULTS:
            data = os.path.join(tmp, 'data')
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(DATA, data)
            fault(os.path.join(data, 'lang'))
            result = run('--check', data)
            if result.returncode == 0 or words not in result.stderr:
                print('expected a refusal with "%s", got %d: %s' % (words, result.returncode, result.stderr.strip()))
                failures += 1
    print('%d faults checked, %d problems' % (len(FAULTS), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
