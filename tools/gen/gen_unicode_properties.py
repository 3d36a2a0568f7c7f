#!/usr/bin/env python3
"""Writes src/core/text/unicode_property_tables.cpp: case folding, case variants, general categories and
grapheme extenders as of Unicode 11.0.

Input is the Unicode Character Database of Debian's unicode-data package (a newer Unicode); every
character that DerivedAge.txt dates after 11.0 is left out, so it reads as unassigned.
Usage: gen_unicode_properties.py [UCD folder, default /usr/share/unicode]
"""
import pathlib
import sys

VERSION = (11, 0)
CATEGORIES = ["Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
              "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"]
# General categories that Unicode changed after 11.0, as 11.0 had them (12.0 made the two Vedic
# ardhavisarga signs letters).
CATEGORIES_AS_OF_11 = {0x1CF2: "Mc", 0x1CF3: "Mc"}
FOLD_SLOTS = 2048
VARIANT_SLOTS = 4096


def data_lines(path):
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if line:
            yield [field.strip() for field in line.split(";")]


def code_range(text):
    if ".." in text:
        lo, hi = (int(x, 16) for x in text.split(".."))
        return lo, hi
    return int(text, 16), int(text, 16)


def assigned_by_version(ucd):
    assigned = bytearray(0x110000)
    for fields in data_lines(ucd / "DerivedAge.txt"):
        lo, hi = code_range(fields[0])
        if tuple(int(x) for x in fields[1].split(".")) <= VERSION:
            for cp in range(lo, hi + 1):
                assigned[cp] = 1
    return assigned


def categories(ucd, assigned):
    cat = [CATEGORIES.index("Cn")] * 0x110000
    first = None
    for fields in data_lines(ucd / "UnicodeData.txt"):
        cp, name, gc = int(fields[0], 16), fields[1], CATEGORIES.index(fields[2])
        if name.endswith(", First>"):
            first = cp
            continue
        lo = first if name.endswith(", Last>") else cp
        first = None
        for c in range(lo, cp + 1):
            if assigned[c]:
                cat[c] = gc
    for cp, gc in CATEGORIES_AS_OF_11.items():
        cat[cp] = CATEGORIES.index(gc)
    return cat


def simple_folding(ucd, assigned):
    fold = {}
    for fields in data_lines(ucd / "CaseFolding.txt"):
        if fields[1] in ("C", "S"):
            cp, target = int(fields[0], 16), int(fields[2], 16)
            if assigned[cp] and assigned[target]:
                fold[cp] = target
    return fold


def second_slot(cp, mask):
    return (((cp * 0x85EBCA6B) & 0xFFFFFFFF) >> 17) & mask


def place(mapping, slots):
    """Two-choice placement: every key ends up in slot key & mask or in its hashed slot."""
    mask = slots - 1
    table = [None] * slots
    for key in sorted(mapping):
        current, position = key, key & mask
        for _ in range(10000):
            if table[position] is None:
                table[position] = current
                break
            table[position], current = current, table[position]
            position = second_slot(current, mask) if position == (current & mask) else current & mask
        else:
            sys.exit("cannot place case table keys in %d slots" % slots)
    return [(k, mapping[k]) if k is not None else (0, 0) for k in table]


def delta_ranges(mapping):
    ranges = []
    for cp in sorted(mapping):
        delta = mapping[cp] - cp
        if ranges and ranges[-1][1] + 1 == cp and ranges[-1][2] == delta:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, delta])
    return ranges


def case_variants(fold):
    """Each member of a folding class with two or more members maps to the next larger member,
    the largest to the smallest."""
    classes = {}
    for cp, target in fold.items():
        classes.setdefault(target, {target}).add(cp)
    variant = {}
    for members in classes.values():
        members = sorted(members)
        for i, cp in enumerate(members):
            variant[cp] = members[(i + 1) % len(members)]
    return variant


def runs_of(cat):
    entries = []
    previous = None
    for cp in range(0x80, 0x110000):
        if cat[cp] != previous:
            entries.append((cp << 11) | cat[cp])
            previous = cat[cp]
    return entries


def extender_ranges(cat):
    marks = {CATEGORIES.index(c) for c in ("Mn", "Mc", "Me")}
    is_ext = [cat[cp] in marks for cp in range(0x110000)]
    for cp in range(0x1F3FB, 0x1F400):
        is_ext[cp] = True
    ranges, start = [], None
    for cp in range(0x110001):
        on = cp < 0x110000 and is_ext[cp]
        if on and start is None:
            start = cp
        elif not on and start is not None:
            ranges.append((start, cp))
            start = None
    assert ranges[0][0] >= 0x300
    return ranges


def rows(items, fmt, per_row):
    return ["    " + " ".join(fmt % item for item in items[i:i + per_row]) for i in range(0, len(items), per_row)]


def main():
    ucd = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode")
    root = pathlib.Path(__file__).resolve().parents[2]
    target = root / "src/core/text/unicode_property_tables.cpp"
    assigned = assigned_by_version(ucd)
    cat = categories(ucd, assigned)
    fold = simple_folding(ucd, assigned)
    variant = case_variants(fold)

    bmp_fold = {cp: t for cp, t in fold.items() if 0x80 <= cp < 0x10000}
    bmp_variant = {cp: t for cp, t in variant.items() if cp < 0x10000}
    fold_table = place(bmp_fold, FOLD_SLOTS)
    variant_table = place(bmp_variant, VARIANT_SLOTS)
    supplementary_fold = delta_ranges({cp: t for cp, t in fold.items() if cp >= 0x10000})
    supplementary_variant = delta_ranges({cp: t for cp, t in variant.items() if cp >= 0x10000})
    assert all(t < 0x10000 for t in bmp_fold.values()) and all(t < 0x10000 for t in bmp_variant.values())

    out = [
        "// Unicode 11.0 character data: case folding, case variants, general categories, grapheme",
        "// extenders (generated by tools/gen/gen_unicode_properties.py).",
        '#include "core/text/unicode_property_tables.h"',
        "",
        "// clang-format off",
        "const uint8_t unicode_ascii_categories[128] = {",
    ]
    out += rows(cat[:128], "%d,", 16)
    out.append("};")
    out.append("const case_slot unicode_fold_slots[%d] = {" % FOLD_SLOTS)
    out += rows(fold_table, "{0x%04X, 0x%04X},", 6)
    out.append("};")
    out.append("const case_slot unicode_variant_slots[%d] = {" % VARIANT_SLOTS)
    out += rows(variant_table, "{0x%04X, 0x%04X},", 6)
    out.append("};")
    for name, ranges in (("fold", supplementary_fold), ("variant", supplementary_variant)):
        out.append("const case_delta_range unicode_supplementary_%s_ranges[%d] = {" % (name, len(ranges)))
        out += rows([tuple(r) for r in ranges], "{0x%05X, 0x%05X, %d},", 3)
        out.append("};")
        out.append("const size_t unicode_supplementary_%s_range_count = %d;" % (name, len(ranges)))
    runs = runs_of(cat)
    out.append("const uint32_t unicode_category_runs[%d] = {" % len(runs))
    out += rows(runs, "0x%08X,", 8)
    out.append("};")
    out.append("const size_t unicode_category_run_count = %d;" % len(runs))
    ext = extender_ranges(cat)
    out.append("const codepoint_interval unicode_grapheme_extenders[%d] = {" % len(ext))
    out += rows(ext, "{0x%05X, 0x%05X},", 6)
    out.append("};")
    out.append("const size_t unicode_grapheme_extender_count = %d;" % len(ext))
    out.append("// clang-format on")
    target.write_text("\n".join(out) + "\n")
    print("wrote", target, file=sys.stderr)


if __name__ == "__main__":
    main()
