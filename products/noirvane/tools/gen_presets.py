#!/usr/bin/python3
"""Turns data/presets.txt into Noirvane's built-in preset table (C++).

Usage: gen_presets.py DATA_DIR OUT_CPP

Every row is checked against the effect groups (data/groups.csv) and the
control table (data/controls.csv): the group exists and has a key, no record
holds more values than its group can take, every value lies inside its
control's range, a curve record carries 2 to 16 points on 0..159, the table
keeps to 103 cells a row and the categories begin with their None rows.
A fault stops the build with the line it was found on.
"""
import csv
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "codegen"))
from cstrings import c_string  # noqa: E402

ROW_CELLS = 103
KEEP = -65535
PRESET_COUNT = 689
CATEGORY_COUNT = 22
CURVE_MAX = 159
MAX_CURVE_POINTS = 16
NONE_NAMES = {"None": "Aus", "None (Digital)": "Aus (Digital)", "None (Standard)": "Aus (Standard)"}

# Control classes (framework numbering) and the values they take.
SLIDER, PUSH, CHECK, COLOUR, COMBO, EDIT, SHEETS = 1, 6, 7, 10, 12, 15, 28


class DataError(Exception):
    pass


def load_groups(path):
    groups = {}
    with open(path, encoding="utf-8") as f:
        for r in csv.DictReader(f):
            groups[int(r["group"])] = (r["key"], [int(c) for c in r["parameters"].split()])
    return groups


def load_ranges(path):
    """(low, high) per control index; None where any 32-bit value is a value."""
    ranges = {}
    with open(path, encoding="utf-8") as f:
        for r in csv.DictReader(f):
            if r["class"] == "fw":
                continue
            ctl, cls = int(r["ctl"]), int(r["class"])
            if cls == SLIDER:
                lo = int(r["min"]) if r["min"] else 0
                hi = int(r["max"]) if r["max"] else 255
                ranges[ctl] = (lo, hi)
            elif cls == CHECK:
                ranges[ctl] = (0, 1)
            elif cls in (COMBO, SHEETS):
                ranges[ctl] = (0, len(r["text"].split("\\")) - 1)
            elif cls == COLOUR:
                ranges[ctl] = (0, 0xFFFFFF)
            elif cls in (PUSH, EDIT):
                ranges[ctl] = None  # a seed or a typed number
            else:
                ranges[ctl] = (0, 0)
    return ranges


def parse_int(text, where):
    text = text.strip()
    if text == "k":
        return KEEP
    try:
        return int(text, 0)
    except ValueError:
        raise DataError(f"{where}: '{text}' is not a number")


def parse_row(line_no, fields, groups, ranges):
    where = f"presets.txt:{line_no}"
    if len(fields) != 4:
        raise DataError(f"{where}: expected 4 tab-separated fields, found {len(fields)}")
    category = parse_int(fields[0], where)
    english, german, records = fields[1].strip(), fields[2].strip(), fields[3].strip()
    if not english or not german:
        raise DataError(f"{where}: a name is missing")
    if records == "-":
        return category, english, german, [-1]
    cells = [0]
    count = 0
    for text in [r for r in records.split(";") if r.strip()]:
        head, _, body = text.partition("=")
        g = parse_int(head, where)
        if g not in groups or not groups[g][0]:
            raise DataError(f"{where}: group {g} has no key")
        controls = groups[g][1]
        values_text, _, extra_text = body.partition("/")
        values = [parse_int(v, where) for v in values_text.split(",") if v.strip()]
        extra = [parse_int(v, where) for v in extra_text.split(",") if v.strip()]
        if len(values) > len(controls):
            raise DataError(f"{where}: group {g} takes {len(controls)} values, found {len(values)}")
        if extra and len(values) != len(controls):
            raise DataError(f"{where}: group {g}: extra data needs all {len(controls)} control values")
        for ctl, v in zip(controls, values):
            if v == KEEP:
                continue
            r = ranges.get(ctl)
            if ctl not in ranges:
                raise DataError(f"{where}: group {g} names control {ctl}, which does not exist")
            if r is not None and not r[0] <= v <= r[1]:
                raise DataError(f"{where}: control {ctl} = {v} outside {r[0]}..{r[1]}")
        if 11 <= g <= 16:
            if extra and (len(extra) % 2 or not 2 <= len(extra) // 2 <= MAX_CURVE_POINTS):
                raise DataError(f"{where}: curve of group {g} needs 2 to {MAX_CURVE_POINTS} point pairs")
            if any(not 0 <= v <= CURVE_MAX for v in extra):
                raise DataError(f"{where}: curve point outside 0..{CURVE_MAX}")
        elif g == 5:
            if extra and len(extra) != 2:
                raise DataError(f"{where}: the aging record carries one effect point")
        elif 7 <= g <= 9:
            if len(extra) > 9 or any(not 0 <= v <= 100 for v in extra):
                raise DataError(f"{where}: tolerances of group {g}: at most 9 values in 0..100")
        elif extra:
            raise DataError(f"{where}: group {g} carries no extra data")
        cells += [g, len(values) + len(extra)] + values + extra
        count += 1
    cells[0] = count
    if len(cells) > ROW_CELLS:
        raise DataError(f"{where}: the row needs {len(cells)} cells, the table has {ROW_CELLS}")
    return category, english, german, cells


def read_table(data_dir):
    groups = load_groups(f"{data_dir}/groups.csv")
    ranges = load_ranges(f"{data_dir}/controls.csv")
    rows = []
    with open(f"{data_dir}/presets.txt", encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            rows.append(parse_row(line_no, line.split("\t"), groups, ranges))
    if len(rows) != PRESET_COUNT:
        raise DataError(f"presets.txt: {len(rows)} presets, expected {PRESET_COUNT}")
    expected = 0
    for i, (cat, english, german, cells) in enumerate(rows):
        is_none = "None" in english
        if is_none:
            if cat != expected:
                raise DataError(f"preset {i}: category {cat} out of order (expected {expected})")
            if NONE_NAMES.get(english) != german:
                raise DataError(f"preset {i}: '{english}' must read '{NONE_NAMES.get(english)}' in German")
            expected += 1
        elif cat != expected - 1:
            raise DataError(f"preset {i}: category {cat} where category {expected - 1} runs")
        if cells[0] == -1 and not is_none:
            raise DataError(f"preset {i}: only a None row may be without settings")
    if expected != CATEGORY_COUNT:
        raise DataError(f"presets.txt: {expected} categories, expected {CATEGORY_COUNT}")
    return rows


def write_cpp(rows, path):
    lines = ["// Generated by tools/gen_presets.py from data/presets.txt; do not edit.",
             '#include "products/noirvane/presets/NoirvanePresets.h"', "",
             "const int32_t kNvPresetTable[kNvPresetCount][kNvPresetRowCells] = {"]
    for i, (_, english, _, cells) in enumerate(rows):
        lines.append(f"  {{{', '.join(str(c) for c in cells)}}},  // {i} {english}")
    lines.append("};")
    lines.append("")
    lines.append("const char* const kNvPresetNames[2][kNvPresetCount] = {")
    for lang in (1, 2):
        lines.append("  {")
        for r in rows:
            lines.append(f"    {c_string(r[lang])},")
        lines.append("  },")
    lines.append("};")
    lines.append("")
    lines.append("const int8_t kNvPresetCategory[kNvPresetCount] = {")
    for k in range(0, len(rows), 24):
        lines.append("  " + ", ".join(str(r[0]) for r in rows[k:k + 24]) + ",")
    lines.append("};")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        rows = read_table(argv[1])
    except DataError as e:
        print(f"gen_presets: {e}", file=sys.stderr)
        return 1
    write_cpp(rows, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
