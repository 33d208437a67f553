#!/usr/bin/python3
"""Turns palettes.csv (one row per skin palette) into the C++ function that
fills a palette record with one row's values."""
import csv
import sys

# Columns that name one element of an array member.
INDEXED = {
    "gradient_a_top_from": "gradientA[0]", "gradient_a_top_to": "gradientA[1]",
    "gradient_a_bottom_from": "gradientA[2]", "gradient_a_bottom_to": "gradientA[3]",
    "gradient_b_top_from": "gradientB[0]", "gradient_b_top_to": "gradientB[1]",
    "gradient_b_bottom_from": "gradientB[2]",
    "hover_r": "hover[0]", "hover_g": "hover[1]", "hover_b": "hover[2]",
    "focus_r": "focus[0]", "focus_g": "focus[1]", "focus_b": "focus[2]",
}
SKIPPED = {"palette", "name"}


def member(column):
    if column in INDEXED:
        return INDEXED[column]
    head, *rest = column.split("_")
    return head + "".join(w.capitalize() for w in rest)


def value(text, where):
    text = text.strip()
    try:
        return int(text, 0) if not text.startswith("-0x") else -int(text[1:], 16)
    except ValueError:
        sys.exit("%s: not a number: %r" % (where, text))


def main(source, out):
    with open(source, newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    numbers = [int(r["palette"]) for r in rows]
    if sorted(numbers) != list(range(1, 16)):
        sys.exit("%s: palettes 1 to 15 expected once each, got %s" % (source, numbers))
    lines = ["// Generated from palettes.csv by make_palettes.py: do not edit.",
             '#include "framework/skins/Palette.h"', "",
             "void FillSkinPaletteFromTable(int32_t palette, SkinPalette& p) {",
             "  switch (palette) {"]
    for r in sorted(rows, key=lambda r: int(r["palette"])):
        lines.append("    case %s:  // %s" % (r["palette"], r["name"]))
        for column, text in r.items():
            if column in SKIPPED or text.strip() == "-":
                continue
            v = value(text, "%s row %s, %s" % (source, r["palette"], column))
            shown = ("-0x%06X" % -v if v < 0 else "0x%06X" % v) if abs(v) > 255 else str(v)
            lines.append("      p.%s = %s;" % (member(column), shown))
        lines.append("      break;")
    lines += ["    default:", "      break;", "  }", "}"]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
