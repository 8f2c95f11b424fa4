// Memo expressions: values, built-ins, registered functions, and the errors a
// bad template gives (naming the object and the expression).
#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "data/ReportFunctions.h"
#include "datamodule/ReportEngineLink.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/report/Expression.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"

using namespace plat::report;

namespace {

// Stands in for a report so that expressions can be evaluated without one: two fields, one
// variable and one function. Unknown fields and functions throw, while an unknown variable gives
// an invalid QVariant, which the evaluator must itself turn into an error, as the "Nosuch#" case
// expects.
class FixedContext : public EvalContext {
 public:
  QVariant FieldValue(const QString& dataset, const QString& field) override {
    if (dataset == u"frxDBDataset1" && field == u"总金额") return 1234.5;
    if (dataset == u"frxDBDataset1" && field == u"单据编号") return QStringLiteral("SR-0001");
    throw plat::ReportError(QStringLiteral("没有字段"));
  }
  // The comparison is with upper case although the expressions say "Page#", so variable names must
  // arrive here already in upper case.
  QVariant Variable(const QString& name) override { return name == u"PAGE#" ? QVariant(2) : QVariant(); }
  QVariant CallFunction(const QString& name, const QVariantList& args) override {
    if (name.compare(QLatin1String("Twice"), Qt::CaseInsensitive) == 0) return args.value(0).toDouble() * 2;
    throw plat::ReportError(QStringLiteral("未知的函数 ") + name);
  }
};

// Compares the printed result of each expression. The cases fix precedence (1 + 6 - 0.5 gives
// 6.5), integer operators (3 + 1 gives 4) and Copy's positions, which count from 1: starting at 0
// with length 2 uses one place before the text, so 'abc' yields only "a".
TEST(ReportExpression, EvaluatesLiteralsFieldsOperatorsAndBuiltIns) {
  // Date and Time read this clock, so their expected texts hold on any day. The setting is global
  // to the program and is undone at the end.
  plat::Clock::SetFixed(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
  struct Case {
    const char* expression;
    const char* text;
  } cases[] = {
      {"<frxDBDataset1.\"单据编号\">", "SR-0001"},
      {"frxDBDataset1.\"总金额\" * 2", "2469"},
      {"1 + 2 * 3 - (4 / 8)", "6.5"},
      {"'单号：' + <frxDBDataset1.\"单据编号\">", "单号：SR-0001"},
      {"'It''s'", "It's"},
      {"7 div 2 + 7 mod 2", "4"},
      {"-3 + +1", "-2"},
      {"IIF(<frxDBDataset1.\"总金额\"> > 1000, '大额', '小额')", "大额"},
      {"IIF(1 = 2, 'x', 'y')", "y"},
      {"(1 < 2) and not (2 <= 1) or False", "True"},
      {"'b' >= 'a'", "True"},
      {"<Page#>", "2"},
      {"Page# + 1", "3"},
      {"FormatFloat('#,##0.00', frxDBDataset1.\"总金额\")", "1,234.50"},
      {"FormatDateTime('yyyy-mm-dd', Date)", "2026-03-04"},
      {"Time", "05:06:07"},
      {"Copy('收入单据', 3, 2)", "单据"},
      {"Copy('abc', 0, 2)", "a"},
      {"Length('收入') + 1", "3"},
      {"twice(21)", "42"},
      {"UpperCase('ab') + LowerCase('CD') + Trim('  x ')", "ABcdx"},
  };
  FixedContext context;
  for (const Case& c : cases) {
    const QString source = QString::fromUtf8(c.expression);
    QString text;
    // Catching here lets the remaining cases run and makes sure that Clock::Reset() is still
    // reached after a throw.
    try {
      text = ValueToText(Expression::Parse(source).Evaluate(context));
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.expression << " threw " << e.what();
      continue;
    }
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.expression;
  }
  plat::Clock::Reset();
}

TEST(ReportExpression, RejectsWhatIsNotAnExpression) {
  FixedContext context;
  for (const char* bad : {"1 +", "'open", "(1", "1 2", "Copy('a', 1)", "1 / 0", "<frxDBDataset1.>", "a ; b",
                          "'x' * 2", "Nosuch#"}) {
    // Parsing and evaluation share one statement because the errors arise at different stages:
    // "(1" cannot be parsed, while "1 / 0" is well formed and fails only when computed.
    EXPECT_THROW(Expression::Parse(QString::fromUtf8(bad)).Evaluate(context), plat::AppException) << bad;
  }
}

// A report over frxDBDataset1 with one memo in its master band.
struct OneMemoReport {
  // Declared before the report, which is given its address, so the table outlives the report.
  plat::db::MemTable bills;
  TfrxReport report;
  TfrxMemoView* memo = nullptr;
  explicit OneMemoReport(const QString& text) {
    report_test::FillBills(bills, 2);
    report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
    TfrxPage* page = report.AddPage();
    TfrxBand* band = report.AddBand(page, QStringLiteral("TfrxMasterData"));
    band->Height = 20;
    band->DataSetName = QStringLiteral("frxDBDataset1");
    memo = report.CreateMemo(band);
    // The error messages must carry this name, so that the author of a template can find the
    // faulty object.
    memo->Name = QStringLiteral("Memo7");
    memo->SetBounds(0, 0, 200, 20);
    memo->SetMemoText(text);
  }
};

TEST(ReportExpression, BadTemplatesGiveAReportErrorNamingObjectAndExpression) {
  struct Case {
    const char* text;
    const char* mentions;
  } cases[] = {
      {"[<frxDBDataset1.\"无此字段\">]", "无此字段"},
      {"[<frxDBDataset9.\"单据编号\">]", "frxDBDataset9"},
      {"[NoSuchFunction(1)]", "NoSuchFunction"},
      {"金额：[1 +]", "1 +"},
      {"[<frxDBDataset1.\"单据编号\">", "缺少“]”"},
      {"[<frxDBDataset1.\"单据编号\"> * 2]", "单据编号"},  // text in arithmetic
  };
  for (const Case& c : cases) {
    // A new report for each case keeps one bad template from affecting the next. Only ReportError
    // is caught; another exception type would escape the loop and fail the test.
    OneMemoReport r(QString::fromUtf8(c.text));
    try {
      r.report.PrepareReport();
      ADD_FAILURE() << c.text << " prepared";
    } catch (const plat::ReportError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Memo7"))) << e.what();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.mentions))) << e.what();
    }
  }
  OneMemoReport unknownBand(QStringLiteral("x"));
  // The memo's owner is the band passed to CreateMemo, which makes the cast valid. The new name
  // was never registered with SetDataset, so the failure comes from the band even though the memo
  // is plain text.
  static_cast<TfrxBand*>(unknownBand.memo->Owner())->DataSetName = QStringLiteral("frxDBDataset2");
  EXPECT_THROW(unknownBand.report.PrepareReport(), plat::ReportError);
}

// Follows the path of a registered function: declarations go into the report through
// EngineReportComponents, a template calls them, and the hook hands name and arguments to
// CallReportFunction. The template writes "amttonum" for the registered AmtToNum, so the lookup
// must ignore case.
TEST(ReportExpression, RegisteredFunctionsOfTheDataModuleAnswerTemplates) {
  OneMemoReport r(
      QStringLiteral("[AmtToCN(<frxDBDataset1.\"总金额\">)]|[amttonum(2, 1234.5)]|[NumToCN('7')]"));
  plat::db::MemTable second;
  data::EngineReportComponents components(r.report);
  for (const data::ReportFunctionInfo& f : data::ReportFunctionList())
    components.AddFunction(f.declaration, f.category, f.description);
  // The hook holds r.bills and second by reference; both must stay alive for as long as the report
  // can be prepared, here to the end of the test.
  components.SetUserFunction([&](const QString& name, const QVariantList& args) {
    return data::CallReportFunction(name, args, r.bills, second);
  });
  // The script runs as part of PrepareReport, so it has to be added first. The ":D" asks for
  // descending order by code, which puts B0002 before B0001.
  r.report.StartScript << QStringLiteral("DefineDataSort(0, '单据编号:D');");
  r.report.PrepareReport();
  const QStringList texts = report_test::PageTexts(r.report.Prepared()->at(0));
  // Sorted descending by the start script: the second bill (101.5) first.
  EXPECT_EQ(texts, (QStringList{"壹佰零壹元伍角|4|柒", "壹佰元伍角|4|柒"}));
  const auto functions = r.report.Functions().Functions();
  ASSERT_EQ(functions.size(), 4);
  // The list keeps the order of registration, so these indexes depend on the order of
  // ReportFunctionList(). The parameter count comes from the declaration text, the only place
  // where AddFunction is told of parameters.
  EXPECT_EQ(functions[2].name, QStringLiteral("AmtToNum"));
  EXPECT_EQ(functions[2].parameters.size(), 2);
  EXPECT_EQ(functions[0].category, QStringLiteral("小写金额转大写"));

  // The wrong number of arguments is caught before the hook sees it.
  r.memo->SetMemoText(QStringLiteral("[AmtToCN(1, 2)]"));
  EXPECT_THROW(r.report.PrepareReport(), plat::ReportError);
}

}  // namespace
