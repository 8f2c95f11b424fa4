// Amount cells of an imported bill follow the program's amount rule at every
// decimals setting: cents are stored as they stand, a third decimal or an
// amount too large to keep is reported on its row and nothing of that row is
// stored. A formula counts only by the result the workbook holds.
#include "ImportFixture.h"
#include "settings/SettingsValues.h"

namespace importtest {
namespace {

QStringList IncomeBill(const QString& amount, const QString& summary) {
  return {amount, QStringLiteral("服务收入"), QStringLiteral("现金"), summary};
}

TEST_F(ImportTest, AmountCellsAreKeptToTheCentAtEveryDecimalsSetting) {
  const QStringList header = {"收入金额", "收入类别", "收入账户", "摘要"};
  for (int decimals = 0; decimals <= 4; ++decimals) {
    SCOPED_TRACE(decimals);
    settings::AmountDecimals = decimals;
    Exec({QStringLiteral("delete from ss_sale")});
    const RunResult run =
        RunImport(tools::kImportIncomeBills,
                  {header, IncomeBill("#n:44.444", "三位小数"), IncomeBill("12.34", "分"),
                   IncomeBill("#n:999999999999999999", "过大"), IncomeBill("12.345", "文本三位小数"),
                   IncomeBill("#n:350.5", "角"), IncomeBill("999999999999.99", "最大")});
    EXPECT_EQ(run.failed,
              (QStringList{"导入失败！第(1)笔收入单！金额最多只能有两位小数！",
                           "导入失败！第(3)笔收入单！金额超出范围（不能超过999,999,999,999.99）！",
                           "导入失败！第(4)笔收入单！金额最多只能有两位小数！"}));
    EXPECT_EQ(run.imported.size(), 3);
    // Stored to the last bit as the cells say, with the capital text of those cents.
    EXPECT_EQ(
        Rows(QStringLiteral("select m_summary,t_amt in (12.34,350.5,999999999999.99),cnamt from ss_sale "
                            "order by saleid")),
        (QStringList{"分,1,壹拾贰元叁角肆分", "角,1,叁佰伍拾元伍角",
                     "最大,1,玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"}));
  }
  settings::ResetSettingsValues();
}

// A formula whose result the workbook does not hold is no amount of 0: its
// row is refused naming the cell and what to do, and nothing of it is
// stored; a formula in a column the import does not take stays unread.
TEST_F(ImportTest, AFormulaWithoutItsResultRefusesItsRowByName) {
  const QString refusal = QStringLiteral(
      "导入失败！第(%1)笔收入单！单元格%"
      "2是公式，工作簿中没有它的计算结果：请用电子表格程序（Excel、WPS表格等）"
      "打开工作簿，保存后再导入！");
  const RunResult run =
      RunImport(tools::kImportIncomeBills, {{"收入金额", "收入类别", "收入账户", "摘要", "合计"},
                                            {"#f:1.1*3", "服务收入", "现金", "公式金额", ""},
                                            {"12.5", "服务收入", "现金", "普通", "#f:A3*2"},
                                            {"10", "服务收入", "现金", "#f:\"说明\"", ""},
                                            {"#f:0.1+0.2", "", "", "", ""}});
  EXPECT_EQ(run.failed,
            (QStringList{refusal.arg(1).arg("A2"), refusal.arg(3).arg("D4"), refusal.arg(4).arg("A5")}));
  EXPECT_EQ(run.imported.size(), 1);
  EXPECT_EQ(run.summary.blankRows, 0);
  EXPECT_EQ(Rows(QStringLiteral("select m_summary,t_amt from ss_sale")), (QStringList{"普通,12.5"}));
}

// A cell holding the error value of a formula the spreadsheet could not
// compute is neither a text nor an amount: its row is refused naming the cell
// and the value, in an amount column and in a text column alike, and nothing
// of it is stored; in a column the import does not take it stays unread.
TEST_F(ImportTest, AnErrorValueRefusesItsRowByNameInEveryColumn) {
  const QString refusal = QStringLiteral(
      "导入失败！第(%1)笔收入单！单元格%2的值【%3】是公式无法计算时的错误值：请用电子表格程序（Excel、"
      "WPS表格等）改正该单元格，保存后再导入！");
  const RunResult run =
      RunImport(tools::kImportIncomeBills, {{"收入金额", "收入类别", "收入账户", "摘要", "合计"},
                                            {"#e:1/0|#DIV/0!", "服务收入", "现金", "除零", ""},
                                            {"12.5", "服务收入", "现金", "#e:FOO()|#NAME?", ""},
                                            {"10", "#e:\"a\"+1|#VALUE!", "现金", "值", ""},
                                            {"10", "服务收入", "#e:A1+#REF!|#REF!", "引用", ""},
                                            {"10", "服务收入", "现金", "#e:NA()|#N/A", ""},
                                            {"#e:SQRT(-1)|#NUM!", "服务收入", "现金", "负数开方", ""},
                                            {"10", "服务收入", "现金", "#e:A1 B1|#NULL!", ""},
                                            {"20", "服务收入", "现金", "正常", "#e:1/0|#DIV/0!"}});
  EXPECT_EQ(run.failed, (QStringList{refusal.arg(1).arg("A2", "#DIV/0!"), refusal.arg(2).arg("D3", "#NAME?"),
                                     refusal.arg(3).arg("B4", "#VALUE!"), refusal.arg(4).arg("C5", "#REF!"),
                                     refusal.arg(5).arg("D6", "#N/A"), refusal.arg(6).arg("A7", "#NUM!"),
                                     refusal.arg(7).arg("D8", "#NULL!")}));
  EXPECT_EQ(run.imported.size(), 1);
  EXPECT_EQ(Rows(QStringLiteral("select m_summary,t_amt,jsfs_name,jszh_name from ss_sale")),
            (QStringList{"正常,20,服务收入,现金"}));
}

}  // namespace
}  // namespace importtest
