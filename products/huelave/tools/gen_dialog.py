#!/usr/bin/python3
"""Turns Huelave's dialog data into code and resources.

Reads data/controls.csv (the control table in creation order, the columns of
Noirvane's table, 256 controls; an "editWxH" word in the extra column gives a
slider's buddy-edit size) and the fourteen language files of data/lang/ (two per
language, UTF-8 in the repository) and writes:
  hl_control_table.cpp  the control rows and the slider edit sizes
  hl_builtin_texts.cpp  every language text by id, the fallback of the loaded files
  lang/*.TXT            the language files in code page 1252 with CR LF
  hl_language.rc        the language files as RAWTEXT resources
The data are checked first (with Noirvane's readers); any fault stops the build.
"""
import csv
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'noirvane', 'tools'))
import gen_dialog as nv  # noqa: E402
from cstrings import c_string  # noqa: E402

nv.CONTROL_COUNT = 256
nv.X_OFFSET = 200
LANGUAGES = ['ENGLISH', 'GERMAN', 'DUTCH', 'FRENCH', 'SPANISH', 'PORTUGUESE', 'ROMANIAN']
nv.LANG_FILES = [lang + kind + '.TXT' for lang in LANGUAGES for kind in ('CONTROLS', 'TEXT')]
nv.LARGEST_ID = {'CONTROLS': 256, 'TEXT': 256}
nv.CLASS_COUNTS = {'1': 14, '6': 14, '7': 16, '10': 4, '12': 14, '16': 21, '19': 5, '20': 1, '27': 3}
nv.NO_HOME = set()
nv.HOME_OWNERS = set()
nv.FLAG_BITS['font1'] = 256
# Long texts that are no control's help: messages, labels, menu items and lists.
MESSAGE_IDS = set(range(140, 158)) | set(range(160, 199)) | set(range(210, 216)) | set(range(220, 225)) \
    | set(range(242, 251)) | {133, 256}
# Control texts the event handling sets on controls that are never created (Open, Save, Undo).
UNCREATED_TEXTS = {70, 71, 72}
EDIT = re.compile(r'^edit(\d+)x(\d+)$')
CONVERSION = re.compile(r'%[-+ #0-9.]*[a-zA-Z%]')
# Control texts that stay as they are in every language: the language list
# names each language in its own words.
SAME_TEXTS = {79}
# Long texts that are lists of items.
LIST_TEXTS = {245, 246, 247, 248}
# Translated texts this long that read exactly as the English one were left untranslated.
UNTRANSLATED_LENGTH = 13


def help_ids(rows):
    """Every control that asks for the hover events (property 0x200) has help."""
    return {r['ctl'] for r in rows if int(r['properties'], 0) & 0x200}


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


def list_shape(text):
    """The items of a list text with every separator (dashes only) kept as it is
    and every other item as None: the event handling steps over separators by index."""
    return [item if item and set(item) == {'-'} else None for item in text.split('\\')]


def check(langs, created, helped):
    """Every language carries every English id (and no other), keeps the lists'
    shapes and the texts' conversions, and translates its sentences."""
    keys = lambda name: {i for i, _, _ in langs[name]}
    last = lambda name: {i: t for i, t, _ in langs[name]}
    stray = keys('ENGLISHCONTROLS.TXT') - created - UNCREATED_TEXTS
    if stray:
        raise nv.DataError('ENGLISHCONTROLS.TXT: texts of controls that are not created: %s' % sorted(stray))
    expected_long = helped | MESSAGE_IDS
    if keys('ENGLISHTEXT.TXT') != expected_long:
        raise nv.DataError('ENGLISHTEXT.TXT: ids differ from the help and message ids: %s'
                           % sorted(keys('ENGLISHTEXT.TXT') ^ expected_long))
    for kind in ('CONTROLS', 'TEXT'):
        english = last('ENGLISH%s.TXT' % kind)
        for lang in LANGUAGES:
            name = lang + kind + '.TXT'
            if keys(name) != set(english):
                missing, extra = set(english) - keys(name), keys(name) - set(english)
                raise nv.DataError('%s: ids missing %s, not in the English file %s' % (name, sorted(missing), sorted(extra)))
            for ident, text, number in langs[name]:
                where = '%s:%d' % (name, number)
                if kind == 'TEXT' and CONVERSION.findall(text) != CONVERSION.findall(english[ident]):
                    raise nv.DataError('%s: the conversions of %d differ from the English text' % (where, ident))
                if (kind == 'CONTROLS' or ident in LIST_TEXTS) and list_shape(text) != list_shape(english[ident]):
                    raise nv.DataError('%s: the items or separators of %d differ from the English list' % (where, ident))
                if kind == 'CONTROLS' and ident in SAME_TEXTS and text != english[ident]:
                    raise nv.DataError('%s: text %d is the same in every language' % (where, ident))
                if kind == 'TEXT':
                    if ident in helped and ident not in MESSAGE_IDS and \
                            (len(text.strip()) < 20 or not text.rstrip().endswith('.')):
                        raise nv.DataError('%s: help text of %d is no sentence' % (where, ident))
                    if ident < 240 and '\\' in text:
                        raise nv.DataError('%s: a backslash below id 240 is shown as it is' % where)
                if lang != 'ENGLISH' and len(text) >= UNTRANSLATED_LENGTH and text == english[ident] \
                        and ident not in SAME_TEXTS:
                    raise nv.DataError('%s: text %d is the English one' % (where, ident))


def builtin_texts(langs, tool):
    texts = ['// Generated by %s from data/lang/: do not edit.' % tool,
             '#include "products/huelave/dialog/HuelaveTables.h"', '']
    names = {}
    for name in nv.LANG_FILES:
        last = {}
        for ident, text, _ in langs[name]:
            last[ident] = text
        var = 'kHl' + name.replace('.TXT', '').title()
        names[name] = (var, len(last))
        texts.append('static const NvTextEntry %s[] = {' % var)
        texts += ['    {%d, %s},' % (i, c_string(t)) for i, t in sorted(last.items())]
        texts.append('};')
    texts.append('')
    texts.append('const NvTextTable kHlBuiltinTexts[%d][3] = {' % len(LANGUAGES))
    for lang in LANGUAGES:
        c, t = names[lang + 'CONTROLS.TXT'], names[lang + 'TEXT.TXT']
        texts.append('    {{%s, %d}, {%s, %d}, {nullptr, 0}},' % (c[0], c[1], t[0], t[1]))
    texts.append('};')
    return '\n'.join(texts) + '\n'


def read_data(data):
    """The control rows, the sliders' edit sizes and the checked language files."""
    path = os.path.join(data, 'controls.csv')
    rows = nv.read_controls(path)
    edits = split_edit(rows)
    sliders = {r['ctl'] for r in rows if r['class'] == '1'}
    if sliders != set(edits):
        raise nv.DataError(path + ': sliders without an edit size: %s' % sorted(sliders - set(edits)))
    created = {r['ctl'] for r in rows if r['class'] != 'fw'}
    langs = {}
    for name in nv.LANG_FILES:
        kind = 'CONTROLS' if name.endswith('CONTROLS.TXT') else 'TEXT'
        langs[name] = nv.read_language(os.path.join(data, 'lang', name), kind)
    check(langs, created, help_ids(rows))
    return rows, edits, langs


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        try:
            read_data(sys.argv[2])
        except (nv.DataError, OSError) as e:
            sys.exit('gen_dialog: ' + str(e))
        return
    if len(sys.argv) != 3:
        sys.exit('usage: gen_dialog.py DATA_DIR OUT_DIR | --check DATA_DIR')
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(out, 'lang'), exist_ok=True)
    tool = 'products/huelave/tools/gen_dialog.py'
    try:
        rows, edits, langs = read_data(data)
        table = ['// Generated by %s from data/controls.csv: do not edit.' % tool,
                 '#include "products/huelave/dialog/HuelaveTables.h"', '',
                 'const NvControlRow kHlControlRows[] = {']
        table += ['    ' + nv.control_row(r) + ',' for r in rows]
        table += ['};', 'const int32_t kHlControlRowCount = int32_t(sizeof kHlControlRows / sizeof kHlControlRows[0]);', '',
                  'const HlEditSize kHlEditSizes[] = {']
        table += ['    {%d, %d, %d},' % (c, w, h) for c, (w, h) in sorted(edits.items())]
        table += ['};', 'const int32_t kHlEditSizeCount = int32_t(sizeof kHlEditSizes / sizeof kHlEditSizes[0]);']
    except nv.DataError as e:
        sys.exit('gen_dialog: ' + str(e))
    nv.write_if_changed(os.path.join(out, 'hl_control_table.cpp'), '\n'.join(table) + '\n')
    nv.write_if_changed(os.path.join(out, 'hl_builtin_texts.cpp'), builtin_texts(langs, tool))
    nv.write_language_resources(data, out, 'hl_language.rc', tool, 'Huelave')


if __name__ == '__main__':
    main()
