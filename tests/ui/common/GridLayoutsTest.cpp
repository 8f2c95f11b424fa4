// Grid layouts: the operator's own rows or the factory rows, shown columns or
// all, and what failures leave behind.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/ConnectionPool.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LayoutColumns.h"

namespace {

using uitest::Inserts;

const QString kGrid = QStringLiteral("往来单位目录主项");
// The values in every row below follow this order. Both layout tables use it, the operators' one
// with staffid in front.
const QString kColumns =
    QStringLiteral("gridname,d_colcaption,m_colcaption,m_colwidth,m_colno,m_showflag,s_truecolname");

class GridLayoutsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The test's own rows stand in for the factory layouts of these grids.
    ExecGrid(
        {QStringLiteral("delete from xt_gridcfg where gridname in ('往来单位目录主项','员工目录主项')")});
    // The rows are deliberately not in the order of m_colno, and levelcode has m_showflag 0, so
    // both sorting and filtering show in the results.
    ExecGrid(Inserts(QStringLiteral("xt_gridcfg"), kColumns,
                     {"'往来单位目录主项','单位名称','单位名称',200,20,1,'name'",
                      "'往来单位目录主项','单位编号','单位编号',100,10,1,'tablecode'",
                      "'往来单位目录主项','类别编码','类别编码',100,30,0,'levelcode'",
                      "'往来单位目录主项','备注','备注',200,40,1,'remark'",
                      "'员工目录主项','员工姓名','员工姓名',100,10,1,'name'"}));
  }

  void AddOwnRows(int staffId, const QStringList& rows) {
    QStringList values;
    // The staff id goes first in each row to match the column list, which begins with staffid.
    for (const QString& row : rows) values << QString::number(staffId) + QStringLiteral(",") + row;
    Exec(Inserts(QStringLiteral("aa_stafflvcfg"), QStringLiteral("staffid,") + kColumns, values));
  }

  // "field:caption" per loaded row, in order.
  static QStringList Fields(plat::db::MemTable& table) {
    QStringList out;
    // The caption compared is m_colcaption: an own row with 单位名称 and 名称 reads as "name:名称".
    for (const ui::LayoutRow& row : ui::ReadLayoutRows(table))
      out << row.field + QLatin1Char(':') + row.caption;
    return out;
  }
};

TEST_F(GridLayoutsTest, FactoryRowsWhenTheOperatorHasNone) {
  plat::db::MemTable layout;
  EXPECT_EQ(ui::LoadGridLayout(kGrid, &layout), ui::kLayoutDefault);
  // Ordered by m_colno: 10, 20, 40. The hidden number 30 is left out.
  EXPECT_EQ(Fields(layout), QStringList({"tablecode:单位编号", "name:单位名称", "remark:备注"}));
}

TEST_F(GridLayoutsTest, OwnRowsReplaceTheFactoryRows) {
  AddOwnRows(1, {"'往来单位目录主项','单位名称','名称',150,2,1,'name'",
                 "'往来单位目录主项','单位编号','编号',80,1,1,'tablecode'",
                 "'往来单位目录主项','备注','备注',80,3,0,'remark'"});
  // A row of another operator for the same grid, which must not show up in either load.
  AddOwnRows(2, {"'往来单位目录主项','备注','别人的',80,1,1,'remark'"});
  plat::db::MemTable layout;
  EXPECT_EQ(ui::LoadGridLayout(kGrid, &layout), ui::kLayoutOwn);
  EXPECT_EQ(Fields(layout), QStringList({"tablecode:编号", "name:名称"}));

  plat::db::MemTable all;
  EXPECT_EQ(ui::LoadGridLayoutForEdit(kGrid, &all), ui::kLayoutOwn);
  // Sorted by the show flag before the column number: remark has number 3 but flag 0, so it
  // precedes 1 and 2.
  EXPECT_EQ(Fields(all), QStringList({"remark:备注", "tablecode:编号", "name:名称"}));  // hidden first
}

TEST_F(GridLayoutsTest, OwnRowsAllHiddenCountAsNoLayout) {
  AddOwnRows(1, {"'往来单位目录主项','单位名称','名称',150,1,0,'name'"});
  plat::db::MemTable layout;
  // The only own row is hidden, so the load finds no column to show and falls back to the three
  // visible factory rows.
  EXPECT_EQ(ui::LoadGridLayout(kGrid, &layout), ui::kLayoutDefault);
  EXPECT_EQ(Fields(layout).size(), 3);
}

TEST_F(GridLayoutsTest, EditAndLabelLoadsTakeHiddenFactoryRows) {
  plat::db::MemTable edit;
  EXPECT_EQ(ui::LoadGridLayoutForEdit(kGrid, &edit), ui::kLayoutDefault);
  // All four factory rows come, with levelcode in front because it is hidden, although its number
  // is 30.
  EXPECT_EQ(Fields(edit),
            QStringList({"levelcode:类别编码", "tablecode:单位编号", "name:单位名称", "remark:备注"}));
  plat::db::MemTable labels;
  ui::LoadLabelConfig(kGrid, &labels);
  EXPECT_EQ(Fields(labels), Fields(edit));
}

TEST_F(GridLayoutsTest, UnknownGridLeavesAnEmptyLayout) {
  plat::db::MemTable layout;
  EXPECT_EQ(ui::LoadGridLayout(QStringLiteral("没有的表格"), &layout), ui::kLayoutDefault);
  // No matching rows still means an open table; a closed one is the mark of a failed query.
  EXPECT_TRUE(layout.Active());
  EXPECT_EQ(layout.RecordCount(), 0);
}

TEST_F(GridLayoutsTest, FailingOperatorQueryIsLoggedAndTheFactoryRowsLoad) {
  // Without the table the operator's query fails, while the factory rows, read through the grid
  // definition, are still within reach.
  Exec({QStringLiteral("drop table aa_stafflvcfg")});
  plat::db::MemTable layout;
  EXPECT_EQ(ui::LoadGridLayout(kGrid, &layout), ui::kLayoutDefault);
  EXPECT_EQ(Fields(layout).size(), 3);
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[A_10000]"))) << log[0].toStdString();
  EXPECT_TRUE(
      log[0].contains(QStringLiteral("from aa_stafflvcfg where staffid=1 and gridname='往来单位目录主项'")));
}

TEST_F(GridLayoutsTest, FailingFactoryQueryLeavesTheTableClosed) {
  // With its definition gone the factory query cannot run. The plain load and the label load keep
  // quiet and leave the table closed; the load for editing throws.
  plat::db::ConnectionPool::instance().RemoveDefinition(m_gridDef);
  plat::db::MemTable layout;
  EXPECT_EQ(ui::LoadGridLayout(kGrid, &layout), ui::kLayoutDefault);
  EXPECT_FALSE(layout.Active());
  ui::LoadLabelConfig(kGrid, &layout);
  EXPECT_FALSE(layout.Active());
  EXPECT_TRUE(LogEntries().isEmpty());
  // The column dialog is told.
  EXPECT_ANY_THROW(ui::LoadGridLayoutForEdit(kGrid, &layout));
  EXPECT_FALSE(layout.Active());
}

TEST_F(GridLayoutsTest, GridNameWithAQuoteStaysOneLiteral) {
  plat::db::MemTable layout;
  // If the quote ended the literal, '1'='1' would hold for every row and the count would not be 0.
  // The empty log shows that the statement also stayed valid SQL.
  EXPECT_EQ(ui::LoadGridLayout(QStringLiteral("x' or '1'='1"), &layout), ui::kLayoutDefault);
  EXPECT_EQ(layout.RecordCount(), 0);
  EXPECT_TRUE(LogEntries().isEmpty());
}

}  // namespace
