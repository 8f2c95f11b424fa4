/*
 * Checks the conversion between Unicode text and code page 936 bytes in both directions, and the
 * split of text into encodable and unencodable runs. Encoding puts a question mark, and decoding
 * U+FFFD, where no character exists.
 */
#include <gtest/gtest.h>

#include "platform/cn/Cp936.h"

namespace {

using namespace Qt::StringLiterals;

using plat::FromCp936;
using plat::SplitToCp936;
using plat::ToCp936;

TEST(Cp936Test, EncodesAndDecodesCodePageCharacters) {
  struct Case {
    QString text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {QString(), QByteArray()},
      {u"AB 1"_s, "AB 1"},
      {u"公司"_s, "\xB9\xAB\xCB\xBE"},
      {u"亍"_s, "\xD8\xA1"},
      {u"Ａ（"_s, "\xA3\xC1\xA3\xA8"},
      {u"丂"_s, "\x81\x40"},  // GBK extension
      {u"€"_s, "\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToCp936(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(FromCp936(c.bytes), c.text) << c.text.toStdString();
  }
}

TEST(Cp936Test, EncodingReplacesEachMissingCharacterByQuestionMark) {
  // The emoji is a surrogate pair, two UTF-16 units, yet gives one question mark; the Hangul
  // syllable gives the other.
  EXPECT_EQ(ToCp936(u"A😀한公"_s), QByteArray("A??\xB9\xAB"));
}

TEST(Cp936Test, DecodingReplacesBytesThatStartNoCharacter) {
  EXPECT_EQ(FromCp936(QByteArray::fromHex("41FF42")), u"A\uFFFDB"_s);
  EXPECT_EQ(FromCp936("\xB9\xAB\xB9"), u"公\uFFFD"_s);  // lead byte cut off at the end
}

TEST(Cp936Test, SplitKeepsMissingCharactersAsTextBetweenByteRuns) {
  // Neighbouring characters without a code share one run, so five characters give four runs.
  const std::vector<plat::Cp936Run> runs = SplitToCp936(u"😀A😀한公"_s);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].unmapped, u"😀"_s);
  EXPECT_TRUE(runs[0].bytes.isEmpty());
  EXPECT_EQ(runs[1].bytes, QByteArray("A"));
  EXPECT_TRUE(runs[1].unmapped.isEmpty());
  EXPECT_EQ(runs[2].unmapped, u"😀한"_s);
  EXPECT_EQ(runs[3].bytes, QByteArray("\xB9\xAB"));
}

}  // namespace
