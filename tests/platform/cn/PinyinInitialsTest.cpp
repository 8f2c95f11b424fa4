#include <gtest/gtest.h>

#include <map>

#include "platform/cn/Cp936.h"
#include "platform/cn/PinyinInitials.h"

namespace {

using namespace Qt::StringLiterals;

using plat::FromCp936;
using plat::GetPinyinInitials;
using plat::kLevel2InitialCount;
using plat::kLevel2Initials;

const QString kLetters = u"ABCDEFGHJKLMNOPQRSTWXYZ"_s;

TEST(PinyinInitialsTest, ConvertsNames) {
  struct Case {
    QString text;
    QString expected;
  };
  const Case cases[] = {
      {QString(), QString()},
      {u"公司"_s, u"GS"_s},
      {u"北京"_s, u"BJ"_s},
      {u"啊"_s, u"A"_s},  // first level-1 character
      {u"座"_s, u"Z"_s},  // last level-1 character
      {u"ABC公司123"_s, u"ABCGS123"_s},
      {u"abc公司"_s, u"abcGS"_s},
      {u"a b,c-公 司!"_s, u"a b,c-G S!"_s},
      {u"亍"_s, u"C"_s},  // first level-2 character
      {u"丨"_s, u"["_s},  // radical form
      {u"鳌鞣骰"_s, u"ART"_s},
      {u"行"_s, u"X"_s},  // several readings: alone, filed where GB2312 puts it
      {u"重"_s, u"Z"_s},
      {u"Ａ（１"_s, u"Ａ（１"_s},  // full-width forms and symbols stay
      {u"丂公"_s, u"丂G"_s},       // GBK extension character, trail byte below 0xA1
      {u"伆A"_s, u"伆A"_s},        // extension character, trail byte 0xB0 left alone
      {u"公\0司"_s, u"G"_s},       // the text ends at NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPinyinInitials(c.text), c.expected) << c.text.toStdString();
  }
}

// Common words read their polyphones as the word does; the characters alone keep their reading.
TEST(PinyinInitialsTest, CommonWordsTakeTheirUsualReading) {
  struct Case {
    QString text;
    QString expected;
  };
  const Case cases[] = {
      {u"银行存款"_s, u"YHCK"_s},
      {u"中国工商银行北京分行"_s, u"ZGGSYHBJFH"_s},
      {u"华联商行"_s, u"HLSH"_s},
      {u"广州新客户贸易行"_s, u"GZXKHMYH"_s},
      {u"东方商贸行"_s, u"DFSMH"_s},
      {u"股票发行费"_s, u"GPFHF"_s},
      {u"行业协会会费"_s, u"HYXHHF"_s},
      {u"银行行长"_s, u"YHHZ"_s},  // two phrases side by side
      {u"银行卡"_s, u"YHK"_s},
      {u"执行旅行进行"_s, u"ZXLXJX"_s},  // 行 read xíng outside the words
      {u"会计师事务所"_s, u"KJSSWS"_s},
      {u"会议费"_s, u"HYF"_s},
      {u"重庆长安汽车"_s, u"CQCAQC"_s},
      {u"重要客户"_s, u"ZYKH"_s},
      {u"空调维修"_s, u"KTWX"_s},
      {u"调拨"_s, u"DB"_s},
      {u"董事长办公室"_s, u"DSZBGS"_s},
      {u"ABC银行1"_s, u"ABCYH1"_s},
      {u"银\0行"_s, u"Y"_s},  // the text still ends at NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPinyinInitials(c.text), c.expected) << c.text.toStdString();
  }
}

// Every phrase of the table gives its own initials, one letter a character; the table is sorted.
TEST(PinyinInitialsTest, EveryPhraseGivesItsInitials) {
  ASSERT_GT(plat::kPinyinPhraseCount, 0);
  for (int i = 0; i < plat::kPinyinPhraseCount; ++i) {
    const QString text = QString::fromUtf16(plat::kPinyinPhrases[i].text);
    const QString initials = QString::fromLatin1(plat::kPinyinPhrases[i].initials);
    EXPECT_EQ(initials.size(), text.size()) << text.toStdString();
    EXPECT_EQ(GetPinyinInitials(text), initials) << text.toStdString();
    if (i > 0) {
      EXPECT_LT(QString::fromUtf16(plat::kPinyinPhrases[i - 1].text), text);
    }
  }
}

TEST(PinyinInitialsTest, CopiesCharactersTheCodePageLacks) {
  EXPECT_EQ(GetPinyinInitials(u"A😀公"_s), u"A😀G"_s);
  EXPECT_EQ(GetPinyinInitials(u"한국公司€"_s), u"한국GS€"_s);
  // A missing character also ends a byte pair: the bytes on either side are never joined.
  EXPECT_EQ(GetPinyinInitials(u"伆😀公"_s), u"伆😀G"_s);
}

TEST(PinyinInitialsTest, PairsBytesAcrossAnExtensionCharacterWithAHighTrailByte) {
  // 伆 is 81 B0: 81 is copied alone, then B0 pairs with the lead byte B9 of 公 (B0B9, under "A")
  // and the trail byte AB is left alone, so the bytes read back as 81 41 (丄) and a broken byte.
  EXPECT_EQ(GetPinyinInitials(u"伆公"_s), u"丄\uFFFD"_s);
}

QByteArray CodeBytes(int code) {
  return QByteArray(1, static_cast<char>(code >> 8)) + static_cast<char>(code & 0xFF);
}

// Character with GB2312 code `code`, read through the code page.
QString Gb2312Char(int code) { return FromCp936(CodeBytes(code)); }

// The code just before `code` in GB2312 order (rows of cells A1..FE).
int PreviousCode(int code) { return (code & 0xFF) == 0xA1 ? code - 0x100 + 0x5D : code - 1; }

TEST(PinyinInitialsTest, Level1LettersChangeExactlyAtTheirFirstCharacters) {
  const QString firsts = u"啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝"_s;
  ASSERT_EQ(GetPinyinInitials(firsts), kLetters);
  for (int i = 1; i < firsts.size(); ++i) {
    const QByteArray bytes = plat::ToCp936(firsts.mid(i, 1));
    const int code = static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
    const QString before = Gb2312Char(PreviousCode(code));
    EXPECT_EQ(GetPinyinInitials(before), kLetters.mid(i - 1, 1)) << before.toStdString();
  }
}

// All 6,763 GB2312 characters: level 1 (B0A1-D7F9) gives letters in pinyin order, level 2
// (D8A1-F7FE) the table entry of its code, and every character survives the code page round trip.
TEST(PinyinInitialsTest, CoversEveryGb2312Character) {
  int level1 = 0;
  int level2 = 0;
  qsizetype lastLetter = 0;
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const int code = lead << 8 | trail;
      if (code > 0xD7F9 && code < 0xD8A1) continue;  // unassigned end of row 55
      const QString ch = Gb2312Char(code);
      ASSERT_EQ(ch.size(), 1) << std::hex << code;
      ASSERT_NE(ch, u"\uFFFD"_s) << std::hex << code;
      ASSERT_EQ(plat::ToCp936(ch), CodeBytes(code));
      const QString initial = GetPinyinInitials(ch);
      if (code <= 0xD7F9) {
        ++level1;
        const qsizetype letter = kLetters.indexOf(initial);
        ASSERT_TRUE(initial.size() == 1 && letter >= lastLetter) << std::hex << code;
        lastLetter = letter;
      } else {
        const int index = (lead - 0xD8) * 94 + trail - 0xA1;
        ++level2;
        ASSERT_EQ(initial, QString(QLatin1Char(kLevel2Initials[index]))) << std::hex << code;
      }
    }
  }
  EXPECT_EQ(level1, 3755);
  EXPECT_EQ(level2, kLevel2InitialCount);
  EXPECT_EQ(lastLetter, kLetters.size() - 1);
}

TEST(PinyinInitialsTest, Level2TableHasTheAgreedStartAndLetterCounts) {
  const QByteArray table(kLevel2Initials, kLevel2InitialCount);
  EXPECT_TRUE(table.startsWith("CJWGNSPGCGNE[Y[BTYYZDXYKYGT[JNNJQMBSGZSCYJSY")) << table.left(44).constData();
  const std::map<char, int> expected = {
      {'A', 36},  {'B', 130}, {'C', 188}, {'D', 142}, {'E', 26},  {'F', 80},  {'G', 142}, {'H', 143},
      {'J', 227}, {'K', 97},  {'L', 225}, {'M', 130}, {'N', 82},  {'O', 5},   {'P', 100}, {'Q', 161},
      {'R', 41},  {'S', 179}, {'T', 105}, {'W', 82},  {'X', 167}, {'Y', 264}, {'Z', 215}, {'[', 41}};
  std::map<char, int> counts;
  for (char letter : table) ++counts[letter];
  EXPECT_EQ(counts, expected);
}

}  // namespace
