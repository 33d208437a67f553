#!/usr/bin/python3
"""Turns Tonarch's dialog data into code and resources.

Reads data/controls.csv (the control table in creation order, the columns of
Noirvane's table, 256 controls; an "editWxH" word in the extra column gives a
slider's buddy-edit size) and the six language files of data/lang/ (UTF-8 in
the repository) and writes:
  tr_control_table.cpp  the control rows and the slider edit sizes
  tr_builtin_texts.cpp  every language text by id, the fallback of the loaded files
  lang/*.TXT            the language files in code page 1252 with CR LF
  tr_language.rc        the language files as RAWTEXT resources
The data are checked first (with Noirvane's readers); any fault stops the build.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'noirvane', 'tools'))
import gen_dialog as nv  # noqa: E402

nv.CONTROL_COUNT = 256
nv.X_OFFSET = 200
nv.LARGEST_ID = {'CONTROLS': 255, 'TEXT': 269, 'TEXT2': 98}
nv.CLASS_COUNTS = {'1': 35, '6': 9, '7': 13, '10': 4, '12': 12, '16': 16, '19': 6, '27': 4}
nv.NO_HOME = set()
nv.HOME_OWNERS = set()
# Long texts that are no control's own help: the preview's (182), S-Contrast's
# (244, while the contrast check box is off) and the messages.
EXTRA_HELP = {182, 244}
MESSAGE_IDS = {256, 257, 258, 259, 261, 262, 264}
# Short texts: menu items 0..53, tab captions 60..66, menu texts, dialog texts.
SHORT_IDS = set(range(0, 54)) | set(range(60, 67)) | set(range(69, 73)) | {75, 76, 77} \
    | set(range(83, 90)) | {94, 95, 96, 97}
EDIT = re.compile(r'^edit(\d+)x(\d+)$')
CONVERSION = re.compile(r'%[-+ #0-9.]*[a-zA-Z%]')


def help_ids(rows):
    """Every created control that asks for the hover events (property 0x200) has help."""
    return {r['ctl'] for r in rows if r['class'] != 'fw' and int(r['properties'], 0) & 0x200}


def split_edit(rows):
    """Takes the edit-size words out of the extra column: {ctl: (w, h)}."""
    edits = {}
    for r in rows:
        words = []
        for word in r['extra'].split():
            m = EDIT.match(word)
            if m:
                if r['class'] != '1':
                    raise nv.DataError(r['where'] + ': an edit size on a control that is no slider')
                edits[r['ctl']] = (int(m.group(1)), int(m.group(2)))
            else:
                words.append(word)
        r['extra'] = ' '.join(words)
    return edits


def check(langs, created, helped):
    keys = lambda name: {i for i, _, _ in langs[name]}
    for name in ('ENGLISHCONTROLS.TXT', 'GERMANCONTROLS.TXT'):
        stray = keys(name) - created
        if stray:
            raise nv.DataError(name + ': texts of controls that are not created: %s' % sorted(stray))
    if keys('ENGLISHCONTROLS.TXT') != keys('GERMANCONTROLS.TXT'):
        raise nv.DataError('the control-text files name different ids: %s'
                           % sorted(keys('ENGLISHCONTROLS.TXT') ^ keys('GERMANCONTROLS.TXT')))
    expected_long = helped | EXTRA_HELP | MESSAGE_IDS
    for name in ('ENGLISHTEXT.TXT', 'GERMANTEXT.TXT'):
        if keys(name) != expected_long:
            raise nv.DataError(name + ': ids differ from the help and message ids: %s' % sorted(keys(name) ^ expected_long))
        for ident, text, number in langs[name]:
            if ident < 256 and (len(text.strip()) < 20 or not text.rstrip().endswith('.')):
                raise nv.DataError('%s:%d: help text of %d is no sentence' % (name, number, ident))
            if ident < 256 and '\\' in text:
                raise nv.DataError('%s:%d: a backslash below id 256 is shown as it is' % (name, number))
    for name in ('ENGLISHTEXT2.TXT', 'GERMANTEXT2.TXT'):
        if keys(name) != SHORT_IDS:
            raise nv.DataError(name + ': ids differ from the short-text ids: %s' % sorted(keys(name) ^ SHORT_IDS))
    for a, b in (('ENGLISHTEXT.TXT', 'GERMANTEXT.TXT'), ('ENGLISHTEXT2.TXT', 'GERMANTEXT2.TXT')):
        fa = {i: CONVERSION.findall(t) for i, t, _ in langs[a]}
        for i, t, number in langs[b]:
            if CONVERSION.findall(t) != fa.get(i):
                raise nv.DataError('%s:%d: the conversions of %d differ from the English text' % (b, number, i))


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_dialog.py DATA_DIR OUT_DIR')
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(out, 'lang'), exist_ok=True)
    tool = 'products/tonarch/tools/gen_dialog.py'
    try:
        path = os.path.join(data, 'controls.csv')
        rows = nv.read_controls(path)
        edits = split_edit(rows)
        sliders = {r['ctl'] for r in rows if r['class'] == '1'}
        if sliders != set(edits):
            raise nv.DataError(path + ': sliders without an edit size: %s' % sorted(sliders - set(edits)))
        created = {r['ctl'] for r in rows if r['class'] != 'fw'}
        langs = {}
        for name in nv.LANG_FILES:
            kind = name.replace('ENGLISH', '').replace('GERMAN', '').replace('.TXT', '')
            langs[name] = nv.read_language(os.path.join(data, 'lang', name), kind)
        check(langs, created, help_ids(rows))
        table = ['// Generated by %s from data/controls.csv: do not edit.' % tool,
                 '#include "products/tonarch/dialog/TonarchTables.h"', '',
                 'const NvControlRow kTrControlRows[] = {']
        table += ['    ' + nv.control_row(r) + ',' for r in rows]
        table += ['};', 'const int32_t kTrControlRowCount = int32_t(sizeof kTrControlRows / sizeof kTrControlRows[0]);', '',
                  'const TrEditSize kTrEditSizes[] = {']
        table += ['    {%d, %d, %d},' % (c, w, h) for c, (w, h) in sorted(edits.items())]
        table += ['};', 'const int32_t kTrEditSizeCount = int32_t(sizeof kTrEditSizes / sizeof kTrEditSizes[0]);']
    except nv.DataError as e:
        sys.exit('gen_dialog: ' + str(e))
    nv.write_if_changed(os.path.join(out, 'tr_control_table.cpp'), '\n'.join(table) + '\n')
    nv.write_builtin_texts(os.path.join(out, 'tr_builtin_texts.cpp'), langs, tool, 'products/tonarch/dialog/TonarchTables.h',
                           'kTrBuiltinTexts', lambda name: 'kTr' + name.replace('.TXT', '').title())
    nv.write_language_resources(data, out, 'tr_language.rc', tool, 'Tonarch')


if __name__ == '__main__':
    main()
