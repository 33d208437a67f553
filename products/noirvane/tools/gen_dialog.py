#!/usr/bin/python3
"""Turns Noirvane's dialog data into code and resources.

Reads data/controls.csv (the control table in creation order), data/categories.csv
and the six language files of data/lang/ (UTF-8 in the repository) and writes:
  nv_control_table.cpp  the control rows and the category names
  nv_builtin_texts.cpp  every language text by id, the fallback of the loaded files
  lang/*.TXT            the language files in code page 1252 with CR LF
  nv_language.rc        the language files as RAWTEXT resources
The data are checked first; any fault stops the build with the file and line.
"""
import csv
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "codegen"))
from cstrings import c_string  # noqa: E402

CONTROL_COUNT = 400
X_OFFSET = 310
LANG_FILES = ['ENGLISHCONTROLS.TXT', 'ENGLISHTEXT.TXT', 'ENGLISHTEXT2.TXT',
              'GERMANCONTROLS.TXT', 'GERMANTEXT.TXT', 'GERMANTEXT2.TXT']
MAX_LENGTH = {'CONTROLS': 1023, 'TEXT': 511, 'TEXT2': 79}
LARGEST_ID = {'CONTROLS': CONTROL_COUNT - 1, 'TEXT': 415, 'TEXT2': 175}
OWNER_CLASSES = {'27', '28'}
CLASS_COUNTS = {'1': 155, '6': 18, '7': 40, '9': 16, '10': 33, '12': 32, '15': 1, '16': 25, '19': 27,
                '27': 3, '28': 8, '29': 1, '30': 1}
# The controls with a hover help text, in both languages.
HELP_IDS = ("0-34 36-80 84-88 90-101 110-126 128-132 134-150 159-170 183-189 203-208 211-218 227-236 "
            "241-264 270-286 288 289 291-295 298-303 305 306 310 311 313 315 324-328 331 339-347 349-369 "
            "371 376-379 398 399")
MESSAGE_IDS = [400, 401, 403, 404, 405, 406, 407, 409, 410, 411, 412, 413, 414]
# Bound controls that keep no home position (they are never moved between pages).
NO_HOME = {352, 353, 355, 356, 35, 209, 210, 265, 266, 267, 268, 296, 297, 303, 305, 306, 162}
HOME_OWNERS = {348, 352, 353, 354, 355, 356, 370}
FLAG_BITS = {'font0': 1, 'theme0': 2, 'theme2': 4, 'ztop': 8, 'cond126': 16, 'cond329': 32,
             'home': 64, 'homesize': 128}


class DataError(Exception):
    pass


def parse_ids(ranges):
    ids = []
    for part in ranges.split():
        a, _, b = part.partition('-')
        ids.extend(range(int(a), int(b or a) + 1))
    return ids


def entry_ids(line):
    """The ids the framework's entry rule finds in one line (every colon with a digit
    among the four characters before it starts an entry)."""
    found = []
    for i, ch in enumerate(line):
        if ch != ':':
            continue
        ident, numbered = 0, False
        for d in range(1, 5):
            if d > i:
                break
            c = line[i - d]
            if c.isdigit() and c.isascii():
                numbered = True
                ident += int(c) * (1, 10, 100, 0)[d - 1]
            elif c == 'x':
                ident += X_OFFSET
        if numbered:
            found.append((ident, i))
    return found


def read_language(path, kind):
    """The entries of one language file in file order: (id, text, line number)."""
    entries = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f.read().split('\n'), 1):
            where = '%s:%d' % (path, number)
            if not line.strip() or line.startswith('//'):
                if line.startswith('//') and entry_ids(line):
                    raise DataError(where + ': a comment line would be read as an entry')
                continue
            found = entry_ids(line)
            if len(found) != 1:
                raise DataError(where + ': %d entries on one line (a colon after a digit inside the text?)'
                                % len(found))
            ident, colon = found[0]
            key = line[:colon]
            if not (key.isdigit() or (key.startswith('x') and key[1:].isdigit())):
                raise DataError(where + ': key "%s" is not a number or x and a number' % key)
            text = line[colon + 1:]
            if len(text) > MAX_LENGTH[kind]:
                raise DataError(where + ': text longer than %d characters' % MAX_LENGTH[kind])
            if ident > LARGEST_ID[kind]:
                raise DataError(where + ': id %d above %d' % (ident, LARGEST_ID[kind]))
            try:
                text.encode('cp1252')
            except UnicodeEncodeError:
                raise DataError(where + ': character outside code page 1252')
            entries.append((ident, text, number))
    return entries


def colour(text, where):
    if not text:
        return None
    if not (text.startswith('#') and len(text) == 7):
        raise DataError(where + ': colour "%s" is not #RRGGBB' % text)
    rgb = int(text[1:], 16)
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16)  # COLORREF order


def as_int(text, where, name):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError('%s: %s "%s" is not a number' % (where, name, text))


def read_controls(path):
    rows = []
    seen = {}
    with open(path, newline='', encoding='utf-8') as f:
        for number, row in enumerate(csv.DictReader(f), 2):
            where = '%s:%d' % (path, number)
            ctl = as_int(row['ctl'], where, 'ctl')
            if not 0 <= ctl < CONTROL_COUNT:
                raise DataError(where + ': control %d out of range' % ctl)
            if ctl in seen:
                raise DataError(where + ': control %d already on line %d' % (ctl, seen[ctl]))
            seen[ctl] = number
            row['where'] = where
            row['ctl'] = ctl
            rows.append(row)
    created = {}
    for row in rows:
        where, cls = row['where'], row['class']
        if row['owner']:
            owner = as_int(row['owner'], where, 'owner')
            if owner not in created or created[owner] not in OWNER_CLASSES:
                raise DataError(where + ': bound to %d, which is no tab or sheet list created before' % owner)
        if cls != 'fw':
            created[row['ctl']] = cls
    counts = {}
    for cls in created.values():
        counts[cls] = counts.get(cls, 0) + 1
    if counts != CLASS_COUNTS:
        raise DataError(path + ': class counts %s, expected %s' % (sorted(counts.items()), sorted(CLASS_COUNTS.items())))
    return rows


def control_row(row):
    where = row['where']
    ctl = row['ctl']
    cls = 0 if row['class'] == 'fw' else as_int(row['class'], where, 'class')
    owner = as_int(row['owner'], where, 'owner') if row['owner'] else -1
    sheet = as_int(row['sheet'], where, 'sheet') if row['sheet'] else -1
    flags = 0
    for word in row['extra'].split():
        if word not in FLAG_BITS:
            raise DataError(where + ': unknown flag "%s"' % word)
        flags |= FLAG_BITS[word]
    if owner >= 0 and ctl not in NO_HOME and (owner in HOME_OWNERS or (owner == 310 and sheet >= 1)):
        flags |= FLAG_BITS['homesize'] if ctl == 201 else FLAG_BITS['home']
    has_range = bool(row['min'])
    value, has_value, value_kind = 0, bool(row['value']), 0
    if row['value'].startswith('#'):
        value, value_kind = colour(row['value'], where), 1
    elif row['value'].startswith('sys:'):
        value, value_kind = as_int(row['value'][4:], where, 'value'), 2
    elif has_value:
        value = as_int(row['value'], where, 'value')
    back_kind, back = 0, 0
    b = row['backcolor']
    if b.startswith('#'):
        back_kind, back = 1, colour(b, where)
    elif b.startswith('sys:'):
        back_kind, back = 2, as_int(b[4:], where, 'backcolor')
    elif b.startswith('of:'):
        back_kind, back = 3, as_int(b[3:], where, 'backcolor')
    elif b:
        raise DataError(where + ': background "%s"' % b)
    anchors = 0
    for a in row['anchors'].split('+') if row['anchors'] else []:
        anchors |= {'L': 1, 'R': 2, 'T': 4, 'B': 8, 'CX': 16}[a]
    text_colour = colour(row['textcolor'], where)
    created_text = row['created'] or row['text']
    ints = lambda name, default: as_int(row[name], where, name) if row[name] else default
    if has_range and ints('min', 0) > ints('max', 0):
        raise DataError(where + ': range runs backwards')
    return ('{%d, %d, %s, %s, %s, %s, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, '
            '0x%Xu, 0x%Xu, 0x%Xu, %du, %d, %d, %d, %s, 0x%Xu}') % (
        ctl, cls, c_string(created_text.replace('\\', '\n')), c_string(row['created_label'] or row['label']),
        c_string(row['text'].replace('\\', '\n')), c_string(row['label']),
        ints('x', -1), ints('y', -1), ints('w', -1), ints('h', -1), owner, sheet,
        1 if has_range else 0, ints('min', 0), ints('max', 255), 1 if has_value else 0, value_kind, value,
        1 if row['default'] else 0, ints('default', -1), ints('divisor', 1), ints('exponent', 100),
        ints('action', -1), ints('state', 3), ints('scriptable', 1),
        ints('properties', 0), ints('style', 0), ints('exstyle', 0), anchors,
        -1 if text_colour is None else text_colour, back_kind, back,
        c_string(row['image']), flags)


def read_groups(path, created):
    groups = []
    with open(path, newline='', encoding='utf-8') as f:
        for number, row in enumerate(csv.DictReader(f), 2):
            where = '%s:%d' % (path, number)
            if as_int(row['group'], where, 'group') != len(groups):
                raise DataError(where + ': groups must be numbered 0 to 26 in order')
            page = [tuple(as_int(x, where, 'page') for x in p.split('/')) for p in row['page'].split()]
            if not 2 <= len(page) <= 3 or page[0][0] != 310:
                raise DataError(where + ': a page is tab 310, then one or two sheet lists')
            for name in ('parameters', 'page_controls'):
                for ctl in row[name].split():
                    if as_int(ctl, where, name) not in created:
                        raise DataError(where + ': %s names control %s, which is not created' % (name, ctl))
            row['pages'] = page
            groups.append(row)
    if len(groups) != 27:
        raise DataError(path + ': 27 groups expected')
    return groups


def group_table(groups):
    out = []
    for g in groups:
        for name in ('parameters', 'page_controls'):
            values = g[name].split()
            out.append('static const int16_t kGroup%s%s[] = {%s};' % (g['group'], name.title().replace('_', ''),
                                                                   ', '.join(values) if values else '-1'))
    out.append('const NvEffectGroup kNvEffectGroups[kNvEffectGroupCount] = {')
    for g in groups:
        p = g['pages']
        second = p[2] if len(p) > 2 else (-1, -1)
        out.append('    {%s, {%s, %s}, %d, %d, %d, %d, %d, kGroup%sParameters, %d, kGroup%sPageControls, %d, %d},' % (
            c_string(g['key']), c_string(g['english']), c_string(g['german']), p[0][1], p[1][0], p[1][1],
            second[0], second[1], g['group'], len(g['parameters'].split()), g['group'],
            len(g['page_controls'].split()), int(g['shares_page'])))
    out.append('};')
    return out


def write_if_changed(path, text, encoding='utf-8', newline='\n'):
    data = text.replace('\n', newline).encode(encoding)
    if os.path.exists(path) and open(path, 'rb').read() == data:
        return
    with open(path + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(path + '.tmp', path)


def write_builtin_texts(path, langs, tool, header, table, var_name):
    """Every language text by id, the fallback of the loaded files."""
    texts = ['// Generated by %s from data/lang/: do not edit.' % tool, '#include "%s"' % header, '']
    names = []
    for name in LANG_FILES:
        last = {}
        for ident, text, _ in langs[name]:
            last[ident] = text  # a later entry of an id replaces an earlier one
        var = var_name(name)
        names.append((var, len(last)))
        texts.append('static const NvTextEntry %s[] = {' % var)
        texts += ['    {%d, %s},' % (i, c_string(t)) for i, t in sorted(last.items())]
        texts.append('};')
    texts.append('')
    texts.append('const NvTextTable %s[2][3] = {' % table)
    for lang in range(2):
        texts.append('    {' + ', '.join('{%s, %d}' % n for n in names[lang * 3:lang * 3 + 3]) + '},')
    texts.append('};')
    write_if_changed(path, '\n'.join(texts) + '\n')


def write_language_resources(data, out, rc_name, tool, product):
    """The language files in code page 1252 with CR LF, and the script naming them as RAWTEXT."""
    rc = ["// Generated by %s: %s's language files." % (tool, product)]
    for name in LANG_FILES:
        with open(os.path.join(data, 'lang', name), encoding='utf-8') as f:
            body = f.read()
        target = os.path.join(out, 'lang', name)
        write_if_changed(target, body, encoding='cp1252', newline='\r\n')
        rc.append('%s RAWTEXT "%s"' % (name, target.replace('\\', '/')))
    write_if_changed(os.path.join(out, rc_name), '\n'.join(rc) + '\n')


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_dialog.py DATA_DIR OUT_DIR')
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(out, 'lang'), exist_ok=True)
    try:
        rows = read_controls(os.path.join(data, 'controls.csv'))
        with open(os.path.join(data, 'categories.csv'), newline='', encoding='utf-8') as f:
            categories = list(csv.DictReader(f))
        if [int(c['category']) for c in categories] != list(range(22)):
            raise DataError('categories.csv: categories must be 0 to 21 in order')
        groups = read_groups(os.path.join(data, 'groups.csv'), {r['ctl'] for r in rows if r['class'] != 'fw'})
        langs = {}
        for name in LANG_FILES:
            kind = name.replace('ENGLISH', '').replace('GERMAN', '')
            langs[name] = read_language(os.path.join(data, 'lang', name), kind.replace('.TXT', ''))
        keys = lambda name: {i for i, _, _ in langs[name]}
        if keys('GERMANCONTROLS.TXT') != keys('ENGLISHCONTROLS.TXT') | {63}:
            raise DataError('GERMANCONTROLS.TXT: keys differ from the English file (plus 63): %s'
                            % sorted(keys('GERMANCONTROLS.TXT') ^ (keys('ENGLISHCONTROLS.TXT') | {63})))
        expected_long = set(parse_ids(HELP_IDS)) | set(MESSAGE_IDS)
        for name in ('ENGLISHTEXT.TXT', 'GERMANTEXT.TXT'):
            if keys(name) != expected_long:
                raise DataError(name + ': ids differ from the help and message ids: %s' % sorted(keys(name) ^ expected_long))
            for ident, text, number in langs[name]:
                if ident < 400 and len(text.strip()) < 20:
                    raise DataError('%s:%d: help text of %d is too short to help' % (name, number, ident))
                if ident < 257 and '\\' in text:
                    raise DataError('%s:%d: a backslash below id 257 is shown as it is' % (name, number))
    except DataError as e:
        sys.exit('gen_dialog: ' + str(e))

    table = ['// Generated by products/noirvane/tools/gen_dialog.py from data/controls.csv: do not edit.',
             '#include "products/noirvane/dialog/NoirvaneControlTable.h"', '',
             'const NvControlRow kNvControlRows[] = {']
    table += ['    ' + control_row(r) + ',' for r in rows]
    table += ['};', 'const int32_t kNvControlRowCount = int32_t(sizeof kNvControlRows / sizeof kNvControlRows[0]);', '',
              'const char* const kNvCategoryNames[2][kNvCategoryCount] = {']
    for column in ('english', 'german'):
        table.append('    {' + ', '.join(c_string(c[column]) for c in categories) + '},')
    table.append('};')
    table.append('')
    table += group_table(groups)
    write_if_changed(os.path.join(out, 'nv_control_table.cpp'), '\n'.join(table) + '\n')

    tool = 'products/noirvane/tools/gen_dialog.py'
    write_builtin_texts(os.path.join(out, 'nv_builtin_texts.cpp'), langs, tool, 'products/noirvane/dialog/NoirvaneTexts.h',
                        'kNvBuiltinTexts', lambda name: 'k' + name.replace('.TXT', '').title().replace('text', 'Text')
                        .replace('controls', 'Controls'))
    write_language_resources(data, out, 'nv_language.rc', tool, 'Noirvane')


if __name__ == '__main__':
    main()
