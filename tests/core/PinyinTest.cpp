/*
 * Checks core::GetPinyinInitials first with chosen words and then with all GB2312 characters. The
 * sweep works out level-1 letters by its own formula but takes level-2 ones from
 * plat::kLevel2Initials, so there it tests the lookup and not the table's contents.
 */
#include <gtest/gtest.h>

#include "core/PinyinInitials.h"
#include "platform/cn/Cp936.h"
#include "support/QtPrinters.h"

namespace {

// The level-1 letter by the documented bounds on e = hi * 100 + lo - 16000.
char Level1LetterByBounds(int hi, int lo) {
  // 啊 is B0 A1: 176 * 100 + 161 - 16000 = 1761, which passes no bound and gives A.
  const int e = hi * 100 + lo - 16000;
  if (e >= 5409) return 'Z';
  if (e >= 5085) return 'Y';
  struct Bound {
    int above;
    char letter;
  };
  static const Bound bounds[] = {{4843, 'X'}, {4717, 'W'}, {4549, 'T'}, {4245, 'S'}, {4186, 'R'},
                                 {4017, 'Q'}, {3889, 'P'}, {3881, 'O'}, {3794, 'N'}, {3631, 'M'},
                                 {3371, 'L'}, {3265, 'K'}, {2946, 'J'}, {2753, 'H'}, {2592, 'G'},
                                 {2461, 'F'}, {2433, 'E'}, {2237, 'D'}, {1992, 'C'}, {1796, 'B'}};
  // Bounds fall, so the first one passed decides. They are exclusive, unlike those of Y and Z:
  // 4843 still gives W, while 5085 gives Y.
  for (const Bound& b : bounds) {
    if (e > b.above) return b.letter;
  }
  return 'A';
}

TEST(MnemonicCodeTest, TheDocumentedExamples) {
  const std::pair<const char*, const char*> cases[] = {
      {"公司", "GS"},       {"北京", "BJ"}, {"啊", "A"},       {"座", "Z"},    {"ABC公司123", "ABCGS123"},
      {"abc公司", "abcGS"}, {"亍", "C"},    {"丨", "["},       {"银行", "YH"}, {"重庆", "CQ"},
      {"Ａ（", "Ａ（"},     {"", ""},       {"鳌鞣骰", "ART"},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(core::GetPinyinInitials(QString::fromUtf8(name)), QString::fromUtf8(code)) << name;
  }
}

// Every one of the 6,763 GB2312 characters against the documented rules: the
// bounds formula for level 1, the table index hi * 94 + lo - 20465 for level 2.
TEST(MnemonicCodeTest, EveryGb2312CharacterFollowsTheDocumentedRules) {
  int checked = 0;
  for (int hi = 0xB0; hi <= 0xF7; ++hi) {
    for (int lo = 0xA1; lo <= 0xFE; ++lo) {
      const int joined = hi * 100 + lo;
      const bool level1 = joined >= 17761 && joined <= 21749;
      const int index = hi * 94 + lo - 20465;
      // D7FA to D7FE give the indexes -5 to -1; D8A1 gives 0, the table's first entry.
      if (!level1 && (index < 0 || index >= plat::kLevel2InitialCount)) continue;  // D7FA-D7FE
      const QString ch = plat::FromCp936(QByteArray(1, char(hi)) + char(lo));
      const char expected = level1 ? Level1LetterByBounds(hi, lo) : plat::kLevel2Initials[index];
      ASSERT_EQ(core::GetPinyinInitials(ch), QString(QLatin1Char(expected))) << std::hex << hi << lo;
      ++checked;
    }
  }
  // 3755 level-1 and 3008 level-2 characters; a skip that is too wide would lower the count.
  EXPECT_EQ(checked, 6763);
}

}  // namespace
