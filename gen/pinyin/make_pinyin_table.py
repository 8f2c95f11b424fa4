#!/usr/bin/env python3
"""Builds src/platform/cn/PinyinTable.cpp (the pinyin initial of every GB2312 level-2 character)
and beside it PinyinPhrases.cpp (the initials of common words whose polyphones take another reading).

GB2312 stores its 3,008 level-2 characters (codes D8A1 to F7FE) by radical, so their initials
cannot be found from bounds the way the level-1 ones are; this script takes them from Unihan
(Debian package unicode-data):

  * Unihan_OtherMappings.txt, field kGB0: the GB2312 row and cell of each character;
  * Unihan_Readings.txt, field kMandarin: its customary reading. Characters with several readings
    may instead take a reading from OVERRIDES (the reading must be one Unihan lists for them).

Each entry is the upper-case first letter of the reading without its tone mark, or "[" for the
radical and stroke forms, which have no reading of their own. Before writing, the result is
checked against the agreed start of the table and the agreed letter counts.

The phrase table lists words of account, category and company names in which a character is read
otherwise than the single character is (行 in 银行 is háng, the character alone gives X). Every
reading of a phrase must be one Unihan lists for its character, and every phrase must change at
least one initial against the character-by-character result, so no entry is dead weight.

Usage:
  make_pinyin_table.py [--unihan DIR] OUTPUT.cpp     write the table, and PinyinPhrases.cpp beside it
  make_pinyin_table.py [--unihan DIR] --check FILE   exit 1 unless FILE and the PinyinPhrases.cpp
                                                     beside it are what would be written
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
PHRASE_FILE = "PinyinPhrases.cpp"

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

# Words whose initials differ from those of their characters read one by one, with the reading of
# every character. Keep to words that occur in names of accounts, categories and companies.
PHRASES = {
    # 行 háng: banks and trades.
    "银行": "yín háng", "分行": "fēn háng", "支行": "zhī háng", "总行": "zǒng háng",
    "央行": "yāng háng", "工行": "gōng háng", "农行": "nóng háng", "中行": "zhōng háng",
    "建行": "jiàn háng", "交行": "jiāo háng", "招行": "zhāo háng", "投行": "tóu háng",
    "商行": "shāng háng", "发行": "fā háng", "行业": "háng yè", "行情": "háng qíng",
    "同行": "tóng háng", "行长": "háng zhǎng", "车行": "chē háng", "琴行": "qín háng",
    "布行": "bù háng", "米行": "mǐ háng", "粮行": "liáng háng", "茶行": "chá háng",
    "花行": "huā háng", "五金行": "wǔ jīn háng", "电器行": "diàn qì háng", "珠宝行": "zhū bǎo háng",
    "贸易行": "mào yì háng", "商贸行": "shāng mào háng",
    # 长 zhǎng: heads of an office, and growth.
    "厂长": "chǎng zhǎng", "董事长": "dǒng shì zhǎng", "部长": "bù zhǎng", "科长": "kē zhǎng",
    "处长": "chù zhǎng", "局长": "jú zhǎng", "校长": "xiào zhǎng", "院长": "yuàn zhǎng",
    "会长": "huì zhǎng", "社长": "shè zhǎng", "市长": "shì zhǎng", "县长": "xiàn zhǎng",
    "镇长": "zhèn zhǎng", "村长": "cūn zhǎng", "组长": "zǔ zhǎng", "班长": "bān zhǎng",
    "站长": "zhàn zhǎng", "所长": "suǒ zhǎng", "店长": "diàn zhǎng", "队长": "duì zhǎng",
    "股长": "gǔ zhǎng", "家长": "jiā zhǎng", "增长": "zēng zhǎng", "成长": "chéng zhǎng",
    "生长": "shēng zhǎng",
    # 会 kuài: accounting.
    "会计": "kuài jì", "财会": "cái kuài",
    # 调 tiáo: adjusting.
    "调整": "tiáo zhěng", "调价": "tiáo jià", "调试": "tiáo shì", "调节": "tiáo jié",
    "调解": "tiáo jiě", "调剂": "tiáo jì", "调料": "tiáo liào", "调味": "tiáo wèi",
    "空调": "kōng tiáo", "协调": "xié tiáo",
    # 乐 yuè: music.
    "音乐": "yīn yuè", "乐器": "yuè qì", "乐团": "yuè tuán", "乐队": "yuè duì",
    "声乐": "shēng yuè", "器乐": "qì yuè",
    # 给 jǐ: supply.
    "供给": "gōng jǐ", "补给": "bǔ jǐ", "自给": "zì jǐ", "配给": "pèi jǐ", "给排水": "jǐ pái shuǐ",
    # 校 jiào: checking.
    "校对": "jiào duì", "校验": "jiào yàn", "校准": "jiào zhǔn", "校正": "jiào zhèng",
    # 参 shēn: tonics; 藏 zàng; place names.
    "人参": "rén shēn", "海参": "hǎi shēn", "党参": "dǎng shēn",
    "西藏": "xī zàng", "宝藏": "bǎo zàng",
    "大厦": "dà shà", "重庆": "chóng qìng", "番禺": "pān yú",
    "便宜": "pián yí",
}

# GB2312 level 1 (B0A1 to D7F9) is sorted by pinyin: each letter starts at the listed code. The
# same bounds as the program's own, so the phrase check sees the initials the program gives.
LEVEL1_STARTS = (
    (0xB0A1, "A"), (0xB0C5, "B"), (0xB2C1, "C"), (0xB4EE, "D"), (0xB6EA, "E"), (0xB7A2, "F"),
    (0xB8C1, "G"), (0xB9FE, "H"), (0xBBF7, "J"), (0xBFA6, "K"), (0xC0AC, "L"), (0xC2E8, "M"),
    (0xC4C3, "N"), (0xC5B6, "O"), (0xC5BE, "P"), (0xC6DA, "Q"), (0xC8BB, "R"), (0xC8F6, "S"),
    (0xCBFA, "T"), (0xCDDA, "W"), (0xCEF4, "X"), (0xD1B9, "Y"), (0xD4D1, "Z"),
)
LEVEL1_LAST = 0xD7F9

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


def character_initial(char, level2_initials):
    """The initial the program gives a single character (None outside GB2312's two levels)."""
    try:
        lead, trail = char.encode("gb2312")
    except (UnicodeEncodeError, ValueError):
        return None
    code = (lead << 8) | trail
    if LEVEL1_STARTS[0][0] <= code <= LEVEL1_LAST:
        return [letter for start, letter in LEVEL1_STARTS if start <= code][-1]
    if LEVEL2_FIRST_LEAD <= lead <= LEVEL2_LAST_LEAD:
        return level2_initials[(lead - LEVEL2_FIRST_LEAD) * CELLS_PER_ROW + trail - 0xA1]
    return None


def build_phrases(readings, level2_initials):
    """[(phrase, initials)] in code point order; exits on a reading Unihan does not list."""
    problems = []
    phrases = []
    for phrase, pinyin in PHRASES.items():
        syllables = pinyin.split()
        if len(syllables) != len(phrase) or len(phrase) < 2:
            problems.append(f"{phrase}: {len(syllables)} readings for {len(phrase)} characters")
            continue
        plain = []
        for char, syllable in zip(phrase, syllables):
            if syllable not in all_readings(readings, ord(char)):
                problems.append(f"{phrase}: {syllable} is not a Unihan reading of {char}")
            letter = character_initial(char, level2_initials)
            if letter is None:
                problems.append(f"{phrase}: {char} is not a GB2312 character")
            plain.append(letter or "?")
        initials = "".join(initial(s) for s in syllables)
        if initials == "".join(plain):
            problems.append(f"{phrase}: {initials} is what its characters give already")
        phrases.append((phrase, initials))
    if problems:
        sys.exit("phrase table does not match:\n  " + "\n  ".join(problems))
    return sorted(phrases)


def render_phrases(phrases):
    lines = [
        "// Generated by gen/pinyin/make_pinyin_table.py (PHRASES, checked against Unihan); do not edit.",
        "// Initials of common words whose characters are read otherwise than alone, in code point",
        "// order. Regenerate with the build target regen_pinyin_table.",
        '#include "platform/cn/PinyinInitials.h"',
        "",
        "namespace plat {",
        "",
        f"const int kPinyinPhraseCount = {len(phrases)};",
        "// clang-format off",
        f"const PinyinPhrase kPinyinPhrases[{len(phrases)}] = {{",
    ]
    lines += [f'    {{u"{phrase}", "{initials}"}},  // {PHRASES[phrase]}' for phrase, initials in phrases]
    lines += ["};", "// clang-format on", "", "}  // namespace plat", ""]
    return "\n".join(lines)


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
    phrases = build_phrases(readings, initials)
    table = args.check or args.output
    outputs = [(table, render(initials, chars), f"{LEVEL2_SIZE} entries"),
               (os.path.join(os.path.dirname(table), PHRASE_FILE), render_phrases(phrases),
                f"{len(phrases)} phrases")]

    if args.check:
        failed = False
        for path, text, what in outputs:
            committed = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
            if committed != text:
                old, new = committed.splitlines(), text.splitlines()
                line = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b), min(len(old), len(new)))
                print(f"{path} differs from the generated table (first at line {line + 1})", file=sys.stderr)
                failed = True
            else:
                print(f"{path}: matches ({what})")
        if failed:
            sys.exit(1)
        return
    for path, text, what in outputs:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"wrote {path} ({what})")


if __name__ == "__main__":
    main()
