/*
 * Tests pin down how amounts turn into the Chinese capital figures and single digits a printed
 * form needs, first by direct calls and then through the by-name dispatcher. The direct tests run
 * tables of input and expected text, covering rounding to cents, zero handling and out-of-range
 * amounts. The dispatcher tests use a fixture with two loaded print tables, because one callable
 * function sorts a table instead of returning a value.
 */
#include <gtest/gtest.h>

#include <limits>

#include "data/ReportFunctions.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"

namespace {

using data::AmtToCN;
using data::AmtToNum;
using data::NumToCN;

struct CapitalCase {
  double amount;
  const char* text;
};

TEST(ReportFunctions, AmtToCNSpellsAmountsInCapitalFigures) {
  // Amounts round to whole cents before they are spelled, so 0.004 reads as zero, 0.005 as one
  // cent, and -0.001 loses its sign. 2.675 is stored slightly below its written value as a double,
  // yet must still give 68 cents.
  const CapitalCase cases[] = {
      {0, "零元整"},
      {0.004, "零元整"},
      {-0.001, "零元整"},
      {0.005, "壹分"},
      {0.05, "伍分"},
      {0.5, "伍角"},
      {0.55, "伍角伍分"},
      {10, "壹拾元整"},
      {10.5, "壹拾元伍角"},
      {12.05, "壹拾贰元零伍分"},
      {100.05, "壹佰元零伍分"},
      {1000.5, "壹仟元伍角"},
      {101, "壹佰零壹元整"},
      {110, "壹佰壹拾元整"},
      {20.02, "贰拾元零贰分"},
      {1010, "壹仟零壹拾元整"},
      {10500, "壹万零伍佰元整"},
      {105000, "壹拾万伍仟元整"},
      {100100, "壹拾万零壹佰元整"},
      {100000001, "壹亿零壹元整"},
      {100010000, "壹亿零壹万元整"},
      // Kept as the rule has it: the empty 万 group drops the pending zero.
      {100001000, "壹亿壹仟元整"},
      {123450000000, "壹仟贰佰叁拾肆亿伍仟万元整"},
      {1000000000000, "壹万亿元整"},
      {1000000000000000, "壹仟万亿元整"},
      {10000000000000000, "壹亿亿元整"},
      {1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
      {-12.34, "负壹拾贰元叁角肆分"},
      {-0.5, "负伍角"},
      {2.675, "贰元陆角捌分"},
      {1.10, "壹元壹角"},
      {1.01, "壹元零壹分"},
      {0.0049999, "零元整"},
  };
  for (const CapitalCase& c : cases) {
    EXPECT_EQ(AmtToCN(c.amount), QString::fromUtf8(c.text)) << c.amount;
  }
}

// As cents, 1e17 becomes 1e19, beyond a signed 64-bit integer, while the 1e16 spelled above still
// fits. The comparison treats null and empty strings alike.
TEST(ReportFunctions, AmountsOutsideTheRangeOfCentsGiveNothing) {
  EXPECT_EQ(AmtToCN(std::numeric_limits<double>::quiet_NaN()), QString());
  EXPECT_EQ(AmtToCN(std::numeric_limits<double>::infinity()), QString());
  EXPECT_EQ(AmtToCN(1e17), QString());
  EXPECT_EQ(AmtToNum(0, -1e18), QString());
}

TEST(ReportFunctions, AmtToNumPicksDigitPositionsFromTheRight) {
  struct Case {
    int flag;
    double amount;
    const char* text;
  };
  // Flag 0 is the cents digit and higher flags move left: -1234.56 becomes -123456, so flag 5
  // gives 1, flag 6 the sign and flag 7 nothing. Flag 9 takes everything remaining: 12345678901234
  // cents leaves 12345 after nine digits.
  const Case cases[] = {
      {0, -1234.56, "6"},
      {1, -1234.56, "5"},
      {2, -1234.56, "4"},
      {3, -1234.56, "3"},
      {4, -1234.56, "2"},
      {5, -1234.56, "1"},
      {6, -1234.56, "-"},
      {7, -1234.56, ""},
      {8, -1234.56, ""},
      {9, -1234.56, ""},
      {8, 123456789012.34, "6"},
      {9, 123456789012.34, "12345"},
      {3, 5, ""},
      {2, 5, "5"},
      {1, 5, "0"},
      {0, 0.005, "1"},
      {10, 123456789012.34, ""},
      {-1, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AmtToNum(c.flag, c.amount), QString::fromUtf8(c.text)) << c.flag << " " << c.amount;
  }
}

TEST(ReportFunctions, NumToCNTurnsOneDigitIntoItsFigure) {
  // Input that is not exactly one digit or a minus sign falls back to zero's figure; " 7" shows
  // that spaces are not trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"7", "柒"}, {"0", "零"}, {"9", "玖"}, {"-", "负"}, {"", "零"}, {"12", "零"}, {"a", "零"}, {" 7", "零"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(NumToCN(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  }
}

class ReportHook : public ::testing::Test {
 protected:
  void SetUp() override {
    for (plat::db::MemTable* t : {&m_print1, &m_print2}) {
      t->SetStructure({{QStringLiteral("billcode"), plat::db::FieldKind::String},
                       {QStringLiteral("t_amt"), plat::db::FieldKind::Float}});
      // B2 is loaded before B1 so that a sort by billcode visibly changes which row comes first.
      t->AppendLoadedRow({QStringLiteral("B2"), 1.0});
      t->AppendLoadedRow({QStringLiteral("B1"), 2.0});
      t->OpenLoaded();
    }
  }
  QVariant Call(const QString& name, const QVariantList& args) {
    return data::CallReportFunction(name, args, m_print1, m_print2);
  }
  plat::db::MemTable m_print1;
  plat::db::MemTable m_print2;
};

TEST_F(ReportHook, NamesMatchInAnyLetterCaseAndArgumentsAreConverted) {
  EXPECT_EQ(Call(QStringLiteral("amttocn"), {10.5}).toString(), QStringLiteral("壹拾元伍角"));
  EXPECT_EQ(Call(QStringLiteral("AMTTOCN"), {QStringLiteral("101")}).toString(),
            QStringLiteral("壹佰零壹元整"));
  EXPECT_EQ(Call(QStringLiteral("NumToCn"), {7}).toString(), QStringLiteral("柒"));
  EXPECT_EQ(Call(QStringLiteral("AmtToNum"), {QStringLiteral("2"), -1234.56}).toString(),
            QStringLiteral("4"));
  // An unknown name yields an invalid variant rather than an exception.
  EXPECT_FALSE(Call(QStringLiteral("Unknown"), {1}).isValid());
}

TEST_F(ReportHook, UnconvertibleArgumentsGoToTheEngine) {
  EXPECT_THROW(Call(QStringLiteral("AmtToCN"), {QStringLiteral("abc")}), plat::ConvertError);
  EXPECT_THROW(Call(QStringLiteral("AmtToNum"), {QStringLiteral("x"), 1.0}), plat::ConvertError);
  // A null argument is refused, not read as zero; a missing one, below, raises a different
  // exception type.
  EXPECT_THROW(Call(QStringLiteral("AmtToCN"), {QVariant()}), plat::ConvertError);
  EXPECT_THROW(Call(QStringLiteral("AmtToNum"), {1}), plat::ReportError);
}

TEST_F(ReportHook, DefineDataSortSortsTheChosenPrintTableOnly) {
  EXPECT_FALSE(Call(QStringLiteral("definedatasort"), {0, QStringLiteral("billcode")}).isValid());
  EXPECT_EQ(m_print1.IndexFieldNames(), QStringLiteral("billcode"));
  // Moves to the first row in the new order before reading it.
  m_print1.First();
  EXPECT_EQ(m_print1.FieldByName(QStringLiteral("billcode")).AsString(), QStringLiteral("B1"));
  EXPECT_EQ(m_print2.IndexFieldNames(), QString());

  Call(QStringLiteral("DefineDataSort"), {1, QStringLiteral("t_amt:D")});
  EXPECT_EQ(m_print2.IndexFieldNames(), QStringLiteral("t_amt:D"));

  // Selector 0 means m_print1 and 1 means m_print2; 2 matches neither, so both earlier sort orders
  // must survive.
  Call(QStringLiteral("DefineDataSort"), {2, QStringLiteral("t_amt")});
  EXPECT_EQ(m_print1.IndexFieldNames(), QStringLiteral("billcode"));
  EXPECT_EQ(m_print2.IndexFieldNames(), QStringLiteral("t_amt:D"));
}

}  // namespace
