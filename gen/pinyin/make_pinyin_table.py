#!/usr/bin/env python3
"""Builds src/platform/cn/PinyinTable.cpp: the pinyin initial of every GB2312 level-2 character.

GB2312 stores its 3,008 level-2 characters (codes D8A1 to F7FE) by radical, so their initials
cannot be found from bounds the way the level-1 ones are; this script takes them from Unihan
(Debian package unicode-data):

  * Unihan_OtherMappings.txt, field kGB0: the GB2312 row and cell of each character;
  * Unihan_Readings.txt, field kMandarin: its customary reading. Characters with several readings
    may instead take a reading from OVERRIDES (the reading must be one Unihan lists for them).

Each entry is the upper-case first letter of the reading without its tone mark, or "[" for the
radical and stroke forms, which have no reading of their own. Before writing, the result is
checked against the agreed start of the table and the agreed letter counts.

Usage:
  make_pinyin_table.py [--unihan DIR] OUTPUT.cpp     write the table
  make_pinyin_table.py [--unihan DIR] --check FILE   exit 1 unless FILE is what would be written
Standard library only. Unihan files are read as *.txt, *.txt.bz2 or from Unihan.zip.
"""

import argparse
import bz2
import collections
import os
import sys
import unicodedata
import zipfile

LEVEL2_FIRST_LEAD = 0xD8
LEVEL2_LAST_LEAD = 0xF7
CELLS_PER_ROW = 94
LEVEL2_SIZE = (LEVEL2_LAST_LEAD - LEVEL2_FIRST_LEAD + 1) * CELLS_PER_ROW  # 3008
FORM_MARK = "["

# Radical and stroke forms: no reading of their own.
RADICAL_FORMS = (
    "丨 丿 丶 匚 刂 冂 亻 勹 亠 冫 冖 讠 卩 阝 廴 凵 艹 廾 扌 囗 彳 彡 犭 夂 饣 忄 丬 氵 宀 辶 彐 屮 纟 攵 灬 礻 肀 钅 疒 衤 虍"
).split()

# Characters filed under another of their Unihan readings than the customary kMandarin one. The
# list is the smallest set of alternative readings that yields the agreed letter counts, taking a
# reading of the modern dictionaries (kXHC1983, kTGHZ2013) where one serves.
OVERRIDES = {
    "乜": "niè",
    "佴": "nài",
    "佗": "yí",
    "荑": "yí",
    "苴": "bāo",
    "菹": "zū",
    "哕": "yuě",
    "唔": "ńg",
    "吖": "ā",
    "噢": "ào",
    "囝": "nān",
    "帑": "nú",
    "饧": "xíng",
    "泺": "pō",
    "晟": "shèng",
    "橐": "luò",
    "祢": "nǐ",
    "慝": "nì",
    "靓": "liàng",
}

# What the table must look like: its first entries (D8A1 onward) and how often each letter occurs.
EXPECTED_START = "CJWGNSPGCGNE[Y[BTYYZDXYKYGT[JNNJQMBSGZSCYJSY"
EXPECTED_COUNTS = {
    "A": 36, "B": 130, "C": 188, "D": 142, "E": 26, "F": 80, "G": 142, "H": 143, "J": 227,
    "K": 97, "L": 225, "M": 130, "N": 82, "O": 5, "P": 100, "Q": 161, "R": 41, "S": 179,
    "T": 105, "W": 82, "X": 167, "Y": 264, "Z": 215, FORM_MARK: 41,
}
EXPECTED_SAMPLES = {"鳌": "A", "鞣": "R", "骰": "T"}

READING_FIELDS = ("kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin")


def unihan_lines(directory, name):
    """The lines of Unihan file `name` (e.g. Unihan_Readings.txt), in whichever form it is there."""
    plain = os.path.join(directory, name)
    if os.path.exists(plain):
        with open(plain, encoding="utf-8") as f:
            return f.read().splitlines()
    if os.path.exists(plain + ".bz2"):
        with bz2.open(plain + ".bz2", "rt", encoding="utf-8") as f:
            return f.read().splitlines()
    archive = os.path.join(directory, "Unihan.zip")
    if os.path.exists(archive):
        with zipfile.ZipFile(archive) as z:
            return z.read(name).decode("utf-8").splitlines()
    sys.exit(f"{name} not found in {directory} (install the unicode-data package)")


def read_fields(directory, name, fields):
    """Returns {field: {code point: value}} for the wanted fields of one Unihan file."""
    result = {field: {} for field in fields}
    for line in unihan_lines(directory, name):
        if line.startswith("#") or not line.strip():
            continue
        point, field, value = line.split("\t", 2)
        if field in result:
            result[field][int(point[2:], 16)] = value
    return result


def all_readings(readings, point):
    """Every reading Unihan gives for a code point, in any of READING_FIELDS."""
    found = []
    for field in READING_FIELDS:
        for token in readings[field].get(point, "").split():
            token = token.split(":", 1)[-1]           # kHanyuPinyin/kXHC1983: "locations:readings"
            for reading in token.split(","):
                reading = reading.split("(", 1)[0]    # kHanyuPinlu: "reading(frequency)"
                if reading and reading not in found:
                    found.append(reading)
    return found


def initial(reading):
    return unicodedata.normalize("NFD", reading)[0].upper()


def level2_characters(gb_rows):
    """The level-2 characters in code order, from the kGB0 row-cell numbers."""
    by_code = {}
    for point, row_cell in gb_rows.items():
        code = ((int(row_cell[:2]) + 0xA0) << 8) | (int(row_cell[2:]) + 0xA0)
        if code in by_code:
            sys.exit(f"two characters for GB2312 code {code:04X}")
        by_code[code] = chr(point)
    chars = []
    for lead in range(LEVEL2_FIRST_LEAD, LEVEL2_LAST_LEAD + 1):
        for trail in range(0xA1, 0xA1 + CELLS_PER_ROW):
            code = (lead << 8) | trail
            if code not in by_code:
                sys.exit(f"no character for GB2312 code {code:04X}")
            char = by_code[code]
            if bytes([lead, trail]).decode("gb2312") != char:
                sys.exit(f"kGB0 and the gb2312 codec disagree at {code:04X}")
            chars.append(char)
    return chars


def build_initials(chars, readings):
    for char, reading in OVERRIDES.items():
        if reading not in all_readings(readings, ord(char)):
            sys.exit(f"override {char} {reading}: not a Unihan reading of the character")
    initials = []
    for char in chars:
        if char in RADICAL_FORMS:
            initials.append(FORM_MARK)
            continue
        reading = OVERRIDES.get(char)
        if reading is None:
            mandarin = readings["kMandarin"].get(ord(char))
            if mandarin is None:
                sys.exit(f"no kMandarin reading for {char} U+{ord(char):04X}")
            reading = mandarin.split()[0]
        initials.append(initial(reading))
    return "".join(initials)


def check_initials(initials, chars):
    problems = []
    if len(initials) != LEVEL2_SIZE:
        problems.append(f"{len(initials)} entries instead of {LEVEL2_SIZE}")
    if not initials.startswith(EXPECTED_START):
        problems.append(f"starts {initials[:len(EXPECTED_START)]}, expected {EXPECTED_START}")
    counts = collections.Counter(initials)
    for letter in sorted(set(counts) | set(EXPECTED_COUNTS)):
        if counts[letter] != EXPECTED_COUNTS.get(letter, 0):
            problems.append(f"{letter}: {counts[letter]} entries, expected {EXPECTED_COUNTS.get(letter, 0)}")
    for char, letter in EXPECTED_SAMPLES.items():
        if initials[chars.index(char)] != letter:
            problems.append(f"{char} gives {initials[chars.index(char)]}, expected {letter}")
    return problems


def render(initials, chars):
    lines = [
        "// Generated by gen/pinyin/make_pinyin_table.py from Unihan (kGB0, kMandarin); do not edit.",
        "// Pinyin initial of each GB2312 level-2 character (D8A1-F7FE) in code order,",
        '// "[" for the radical and stroke forms. Regenerate with the build target regen_pinyin_table.',
        '#include "platform/cn/PinyinInitials.h"',
        "",
        "namespace plat {",
        "",
        "const char kLevel2Initials[3008] = {",
    ]
    per_line = 16
    for row in range(LEVEL2_SIZE // CELLS_PER_ROW):
        start = row * CELLS_PER_ROW
        lead = LEVEL2_FIRST_LEAD + row
        lines.append(f"    // {lead:02X}A1 {chars[start]} - {lead:02X}FE {chars[start + CELLS_PER_ROW - 1]}")
        for offset in range(0, CELLS_PER_ROW, per_line):
            chunk = initials[start + offset:start + min(offset + per_line, CELLS_PER_ROW)]
            lines.append("    " + " ".join(f"'{letter}'," for letter in chunk))
    lines += ["};", "", "}  // namespace plat", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default="/usr/share/unicode", help="folder of the Unihan files")
    parser.add_argument("--check", metavar="FILE", help="compare FILE with the generated text")
    parser.add_argument("output", nargs="?", help="where to write the generated source")
    args = parser.parse_args()
    if bool(args.check) == bool(args.output):
        parser.error("give either OUTPUT or --check FILE")

    readings = read_fields(args.unihan, "Unihan_Readings.txt", READING_FIELDS)
    gb_rows = read_fields(args.unihan, "Unihan_OtherMappings.txt", ("kGB0",))["kGB0"]
    chars = level2_characters(gb_rows)
    initials = build_initials(chars, readings)
    problems = check_initials(initials, chars)
    if problems:
        sys.exit("level-2 table does not match:\n  " + "\n  ".join(problems))
    text = render(initials, chars)

    if args.check:
        with open(args.check, encoding="utf-8") as f:
            committed = f.read()
        if committed != text:
            old, new = committed.splitlines(), text.splitlines()
            line = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b), min(len(old), len(new)))
            sys.exit(f"{args.check} differs from the generated table (first at line {line + 1})")
        print(f"{args.check}: matches ({LEVEL2_SIZE} entries)")
        return
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {args.output} ({LEVEL2_SIZE} entries)")


if __name__ == "__main__":
    main()
