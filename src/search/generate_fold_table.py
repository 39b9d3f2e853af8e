#!/usr/bin/env python3
"""Writes the fold tables of the search comparison rules as plain C++ arrays.

Usage: generate_fold_table.py CaseFoldTable.inc UnicodeData.txt OUTPUT.cpp

Everything Unicode-defined comes from the Unicode Character Database, so every platform folds
alike: case folding as the text library's table holds it (its {code point, folded} pairs, read
from CaseFolding.txt by the build), presentation-form decompositions from UnicodeData.txt. The
project's own Persian/Arabic rules are the one hand-written table below.
"""

import re
import sys

# The project's Persian/Arabic rules: each code point and what it compares as (None: ignored).
LETTER_RULES = {
    0x064A: 0x06CC,  # ARABIC LETTER YEH -> FARSI YEH
    0x0649: 0x06CC,  # ARABIC LETTER ALEF MAKSURA -> FARSI YEH
    0x0643: 0x06A9,  # ARABIC LETTER KAF -> KEHEH
    0x0622: 0x0627,  # ALEF WITH MADDA ABOVE -> ALEF
    0x0623: 0x0627,  # ALEF WITH HAMZA ABOVE -> ALEF
    0x0625: 0x0627,  # ALEF WITH HAMZA BELOW -> ALEF
    0x0671: 0x0627,  # ALEF WASLA -> ALEF
    0x0629: 0x0647,  # TEH MARBUTA -> HEH
    0x06C0: 0x0647,  # HEH WITH YEH ABOVE -> HEH
    0x0624: 0x0648,  # WAW WITH HAMZA ABOVE -> WAW
    0x200C: None,    # ZERO WIDTH NON-JOINER
    0x0640: None,    # TATWEEL
}
# Arabic-Indic and Extended Arabic-Indic (Persian) digits compare as ASCII digits.
for d in range(10):
    LETTER_RULES[0x0660 + d] = 0x30 + d
    LETTER_RULES[0x06F0 + d] = 0x30 + d
# Harakat: the Arabic vowel and diacritic marks (tanwin, fatha, damma, kasra, shadda, sukun,
# the combining madda and hamza, the later vowel signs) and the superscript alef.
for c in list(range(0x064B, 0x0660)) + [0x0670]:
    LETTER_RULES[c] = None

PRESENTATION_RANGES = ((0xFB50, 0xFDFF), (0xFE70, 0xFEFF))
PRESENTATION_TAGS = ("<isolated>", "<initial>", "<medial>", "<final>")
# The compatibility forms that fonts and typesetting put into text for plain letters, digits,
# punctuation and spaces: ligatures (U+FB00-FB06), the spaces of typesetting, no-break forms,
# letters of a style (double-struck, black-letter), full- and half-width forms. Superscripts,
# fractions, circled and squared forms mean something else than their letters and stay.
COMPATIBILITY_TAGS = ("<compat>", "<noBreak>", "<font>", "<wide>", "<narrow>")
# Line breaks, tabs and the other control characters compare as one space each, as a text
# field shows them.
SPACE_CATEGORIES = ("Cc", "Zl", "Zp")
SEQUENCE_DELTA = 0xFFFE  # keep in step with FoldTable.h
DROPPED_DELTA = 0xFFFF


def check(condition, what):
    if not condition:
        sys.exit("generate_fold_table.py: " + str(what))


def read_case_folding(path):
    folds = {}
    pair = re.compile(r"\{0x([0-9A-F]+), 0x([0-9A-F]+)\},")
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("//"):
                continue
            match = pair.fullmatch(line.strip())
            check(match, line)
            folds[int(match.group(1), 16)] = int(match.group(2), 16)
    check(folds, path + " holds no case folding")
    return folds


def read_unicode_data(path):
    """The presentation forms and the compatibility forms with their decompositions, and the
    code points that compare as a space."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            rows[int(fields[0], 16)] = (fields[2], fields[5].split())
    presentation = {}
    compatibility = {}
    spaces = []
    for code, (category, decomposition) in rows.items():
        if category in SPACE_CATEGORIES:
            spaces.append(code)
        if not decomposition:
            continue
        parts = [int(x, 16) for x in decomposition[1:]]
        if decomposition[0] in PRESENTATION_TAGS and any(
                lo <= code <= hi for lo, hi in PRESENTATION_RANGES):
            presentation[code] = parts
        elif decomposition[0] in COMPATIBILITY_TAGS and code < 0x10000:
            # A spacing accent is a space and a combining mark: neither letter nor space.
            if parts[0] == 0x20 and any(rows.get(p, ("",))[0].startswith("M") for p in parts):
                continue
            compatibility[code] = parts
    check(presentation and compatibility and spaces, path + " lacks decompositions")
    return presentation, compatibility, spaces


def build_map(case_folds, unicode_data):
    presentation_forms, compatibility_forms, spaces = unicode_data

    def fold_base(c):
        if c in compatibility_forms:
            return [x for p in compatibility_forms[c] for x in fold_base(p)]
        c = case_folds.get(c, c)
        if c in LETTER_RULES:
            r = LETTER_RULES[c]
            return [] if r is None else [r]
        return [0x20] if c in spaces else [c]

    result = {}
    for c in set(case_folds) | set(LETTER_RULES) | set(compatibility_forms) | set(spaces):
        result[c] = fold_base(c)
    for c, parts in presentation_forms.items():
        folded = [x for p in parts for x in fold_base(p)]
        # The isolated forms of the harakat are a space plus the mark: they are ignored too.
        if parts[0] == 0x20 and folded == [0x20] and len(parts) > 1:
            folded = []
        result[c] = folded
    result = {c: v for c, v in result.items() if v != [c]}
    # Folding a folded text must change nothing, or pattern and text could disagree.
    for c, v in result.items():
        for x in v:
            check(x not in result, (hex(c), hex(x)))
    return result


def write_cpp(fold_map, out):
    # BMP entries hold (folded - code point) mod 2**16, so that the blocks that change nothing
    # are all zero and shared; two delta values no mapping uses mark the other cases.
    deltas = [0] * 0x10000
    sequences = []
    sequence_index = []
    astral = []
    for c in sorted(fold_map):
        v = fold_map[c]
        if c >= 0x10000:
            check(len(v) == 1 and v[0] >= 0x10000, hex(c))
            astral.append((c, v[0]))
        elif len(v) == 0:
            deltas[c] = DROPPED_DELTA
        elif len(v) == 1 and (v[0] - c) & 0xFFFF not in (DROPPED_DELTA, SEQUENCE_DELTA):
            deltas[c] = (v[0] - c) & 0xFFFF
        else:
            # A run, or one code point one or two below its own (whose delta is a marker).
            check(len(v) < 256 and len(sequences) + len(v) <= 0xFFFF, "table limits exceeded")
            deltas[c] = SEQUENCE_DELTA
            sequence_index.append((c, len(sequences), len(v)))
            sequences.extend(v)

    blocks = []
    block_index = {}
    stage1 = []
    for hi in range(256):
        block = tuple(deltas[hi * 256:(hi + 1) * 256])
        if block not in block_index:
            block_index[block] = len(blocks)
            blocks.append(block)
        stage1.append(block_index[block])
    check(len(blocks) < 256, "table limits exceeded")

    def rows(values, per_line, fmt):
        return "\n".join(
            "    " + " ".join(fmt(v) + "," for v in values[i:i + per_line])
            for i in range(0, len(values), per_line))

    w = out.write
    w("// Generated by generate_fold_table.py from the Unicode Character Database; do not edit.\n")
    w('#include "search/FoldTable.h"\n\nnamespace search::detail {\n\n')
    w("const std::uint8_t kFoldStage1[256] = {\n%s\n};\n\n" % rows(stage1, 16, str))
    w("const std::uint16_t kFoldBlocks[][256] = {\n")
    for block in blocks:
        w("    {\n%s\n    },\n" % rows(list(block), 12, lambda v: "0x%04X" % v))
    w("};\n\n")
    w("const char32_t kFoldSequences[] = {\n%s\n};\n\n"
      % rows(sequences or [0], 8, lambda v: "0x%X" % v))
    w("const FoldSequence kFoldSequenceIndex[] = {\n%s\n};\n"
      % rows(sequence_index or [(0, 0, 0)], 4, lambda t: "{0x%X, %d, %d}" % t))
    w("const std::size_t kFoldSequenceCount = %d;\n\n" % len(sequence_index))
    w("const AstralFold kAstralFolds[] = {\n%s\n};\n"
      % rows(astral or [(0, 0)], 4, lambda p: "{0x%X, 0x%X}" % p))
    w("const std::size_t kAstralFoldCount = %d;\n\n} // namespace search::detail\n" % len(astral))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    fold_map = build_map(read_case_folding(sys.argv[1]), read_unicode_data(sys.argv[2]))
    with open(sys.argv[3], "w", encoding="utf-8", newline="\n") as out:
        write_cpp(fold_map, out)


if __name__ == "__main__":
    main()
