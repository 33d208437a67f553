#!/usr/bin/python3
"""Turns Tintvane's dialog data into code and resources.

Reads data/controls.csv (the control table in creation order, the columns of
Noirvane's table), data/groups.csv (the 27 effect groups), data/categories.csv
and the six language files of data/lang/ (UTF-8 in the repository) and writes:
  tv_control_table.cpp  the control rows, the group table and the category names
  tv_builtin_texts.cpp  every language text by id, the fallback of the loaded files
  lang/*.TXT            the language files in code page 1252 with CR LF
  tv_language.rc        the language files as RAWTEXT resources
The data are checked first (with Noirvane's readers); any fault stops the build.
"""
import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'noirvane', 'tools'))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'tools', 'codegen'))
import gen_dialog as nv  # noqa: E402
from cstrings import c_string  # noqa: E402

# What differs from Noirvane's table.
nv.CLASS_COUNTS = {'1': 166, '6': 17, '7': 39, '9': 13, '10': 34, '12': 32, '15': 1, '16': 25, '19': 27,
                   '27': 3, '28': 8, '29': 1, '30': 1}
nv.NO_HOME = {352, 353, 355, 356, 162, 303, 305, 306, 127, 202, 207, 208, 209, 237, 238, 239, 265, 266, 267, 268, 287}
nv.HOME_OWNERS = {348, 352, 353, 354, 355, 356, 370}
# 165 and 183 are not created and have no help.
HELP_IDS = ("0-88 90-126 128-150 159-164 166-170 184-189 203-206 227-232 234-236 241-264 270-286 288 289 291-295 310 311 313 "
            "315 324-328 331 339-347 349-369 371 376-379 398 399")
# The handler's messages.
MESSAGE_IDS = [400, 401, 403, 404, 405, 407, 409, 410, 411, 412, 413]
GROUP_COUNT = 27
PRESET_COUNT = 619
MAX_GROUP_CONTROLS = 19


def read_groups(path, created):
    groups = []
    with open(path, newline='', encoding='utf-8') as f:
        for number, row in enumerate(csv.DictReader(f), 2):
            where = '%s:%d' % (path, number)
            if nv.as_int(row['group'], where, 'group') != len(groups):
                raise nv.DataError(where + ': groups must be numbered 0 to 26 in order')
            page = [tuple(nv.as_int(x, where, 'page') for x in p.split('/')) for p in row['page'].split()]
            if not 2 <= len(page) <= 3 or page[0][0] != 310:
                raise nv.DataError(where + ': a page is tab 310, then one or two sheet lists')
            controls = [nv.as_int(c, where, 'parameters') for c in row['parameters'].split()]
            if len(controls) > MAX_GROUP_CONTROLS:
                raise nv.DataError(where + ': more than %d controls' % MAX_GROUP_CONTROLS)
            for c in controls:
                if c not in created:
                    raise nv.DataError(where + ': control %d is not created' % c)
            if bool(controls) != bool(row['english']) or bool(row['english']) != bool(row['german']):
                raise nv.DataError(where + ': a group has names exactly when it has controls')
            row['pages'], row['controls'] = page, controls
            row['panel'] = nv.as_int(row['panel'], where, 'panel')
            groups.append(row)
    if len(groups) != GROUP_COUNT:
        raise nv.DataError(path + ': 27 groups expected')
    return groups


def group_table(groups):
    out = []
    for g in groups:
        out.append('static const int16_t kGroup%sControls[] = {%s};' % (
            g['group'], ', '.join(str(c) for c in g['controls']) if g['controls'] else '-1'))
    out.append('const NvEffectGroup kTvEffectGroups[kNvEffectGroupCount] = {')
    for g in groups:
        p = g['pages']
        second = p[2] if len(p) > 2 else (-1, -1)
        shares = sum(1 for h in groups if h['pages'] == g['pages']) > 1
        out.append('    {%s, {%s, %s}, %d, %d, %d, %d, %d, kGroup%sControls, %d, nullptr, 0, %d},' % (
            c_string(g['key']), c_string(g['english']), c_string(g['german']), p[0][1], p[1][0], p[1][1],
            second[0], second[1], g['group'], len(g['controls']), int(shares)))
    out.append('};')
    out.append('const int8_t kTvPanelSizes[kNvEffectGroupCount] = {%s};' % ', '.join(str(g['panel']) for g in groups))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_dialog.py DATA_DIR OUT_DIR')
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(out, 'lang'), exist_ok=True)
    try:
        rows = nv.read_controls(os.path.join(data, 'controls.csv'))
        created = {r['ctl'] for r in rows if r['class'] != 'fw'}
        with open(os.path.join(data, 'categories.csv'), newline='', encoding='utf-8') as f:
            categories = list(csv.DictReader(f))
        if [int(c['category']) for c in categories] != list(range(22)):
            raise nv.DataError('categories.csv: categories must be 0 to 21 in order')
        groups = read_groups(os.path.join(data, 'groups.csv'), created)
        langs = {}
        for name in nv.LANG_FILES:
            kind = name.replace('ENGLISH', '').replace('GERMAN', '').replace('.TXT', '')
            langs[name] = nv.read_language(os.path.join(data, 'lang', name), kind)
        keys = lambda name: {i for i, _, _ in langs[name]}
        for name in ('ENGLISHCONTROLS.TXT', 'GERMANCONTROLS.TXT'):
            stray = keys(name) - created
            if stray:
                raise nv.DataError(name + ': texts of controls that are not created: %s' % sorted(stray))
        if not keys('GERMANCONTROLS.TXT') <= keys('ENGLISHCONTROLS.TXT'):
            raise nv.DataError('GERMANCONTROLS.TXT: ids the English file lacks: %s'
                               % sorted(keys('GERMANCONTROLS.TXT') - keys('ENGLISHCONTROLS.TXT')))
        expected_long = set(nv.parse_ids(HELP_IDS)) | set(MESSAGE_IDS)
        for name in ('ENGLISHTEXT.TXT', 'GERMANTEXT.TXT'):
            if keys(name) != expected_long:
                raise nv.DataError(name + ': ids differ from the help ids: %s' % sorted(keys(name) ^ expected_long))
            for ident, text, number in langs[name]:
                if ident < 400 and len(text.strip()) < 20:
                    raise nv.DataError('%s:%d: help text of %d is too short to help' % (name, number, ident))
        if keys('ENGLISHTEXT2.TXT') != keys('GERMANTEXT2.TXT'):
            raise nv.DataError('TEXT2: the two languages name different ids')
    except nv.DataError as e:
        sys.exit('gen_dialog: ' + str(e))

    table = ['// Generated by products/tintvane/tools/gen_dialog.py from data/: do not edit.',
             '#include "products/tintvane/dialog/TintvaneTables.h"', '',
             'const NvControlRow kTvControlRows[] = {']
    table += ['    ' + nv.control_row(r) + ',' for r in rows]
    table += ['};', 'const int32_t kTvControlRowCount = int32_t(sizeof kTvControlRows / sizeof kTvControlRows[0]);', '',
              'const char* const kTvCategoryNames[2][kNvCategoryCount] = {']
    for column in ('english', 'german'):
        table.append('    {' + ', '.join(c_string(c[column]) for c in categories) + '},')
    table.append('};')
    table.append('')
    table += group_table(groups)
    with open(os.path.join(data, 'preset_names.csv'), newline='', encoding='utf-8') as f:
        presets = list(csv.DictReader(f))
    with open(os.path.join(data, 'grad_lists.csv'), newline='', encoding='utf-8') as f:
        lists = list(csv.DictReader(f))
    try:
        if [int(p['row']) for p in presets] != list(range(PRESET_COUNT)):
            raise nv.DataError('preset_names.csv: rows 0 to %d in order' % (PRESET_COUNT - 1))
        starts = [i for i, p in enumerate(presets) if 'None' in p['english']]
        if len(starts) != 22 or [int(presets[i]['category']) for i in starts] != list(range(22)):
            raise nv.DataError('preset_names.csv: each of the 22 categories starts with the one row whose name holds "None"')
    except nv.DataError as e:
        sys.exit('gen_dialog: ' + str(e))
    table.append('')
    table.append('const char* const kTvPresetNames[2][kTvPresetCount] = {')
    for column in ('english', 'german'):
        table.append('    {' + ', '.join(c_string(p[column]) for p in presets) + '},')
    table.append('};')
    for name, var in (('colour', 'kTvGradColourNames'), ('direction', 'kTvDirectionNames')):
        items = [r for r in lists if r['list'] == name]
        table.append('const char* const %s[2][%d] = {' % (var, len(items)))
        for column in ('english', 'german'):
            table.append('    {' + ', '.join(c_string(r[column]) for r in items) + '},')
        table.append('};')
    nv.write_if_changed(os.path.join(out, 'tv_control_table.cpp'), '\n'.join(table) + '\n')

    tool = 'products/tintvane/tools/gen_dialog.py'
    nv.write_builtin_texts(os.path.join(out, 'tv_builtin_texts.cpp'), langs, tool, 'products/tintvane/dialog/TintvaneTables.h',
                           'kTvBuiltinTexts', lambda name: 'kTv' + name.replace('.TXT', '').title())
    nv.write_language_resources(data, out, 'tv_language.rc', tool, 'Tintvane')


if __name__ == '__main__':
    main()
