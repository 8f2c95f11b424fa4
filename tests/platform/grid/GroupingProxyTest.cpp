// The grouping model: structure checked by Qt's model tester through group,
// sort, expand, collapse and data changes; the Chinese collation; exact sums.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "GridFixture.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/grid/GroupingProxy.h"

using plat::db::FieldKind;
using plat::ui::GridColumn;
using plat::ui::GridRowKind;
using plat::ui::GroupingProxy;
using plat::ui::SummaryItem;
using plat::ui::SummaryKind;

namespace {

// A Qt message handler is a plain function without state of its own, so what it collects has to
// live in a global.
QStringList g_modelFailures;

// The model tester reports in Warning mode, so its findings arrive here as warnings. Debug and
// info messages are dropped; any other warning raised during the test counts as a failure too.
void RecordFailures(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) g_modelFailures << message;
}

GroupingProxy::BoundColumn Bound(const QString& field, const QString& caption, int gridIndex,
                                 plat::ui::ColumnEditorKind kind = plat::ui::ColumnEditorKind::Text,
                                 const QString& format = {}) {
  GridColumn c;
  c.field = field;
  c.caption = caption;
  c.kind = kind;
  c.displayFormat = format;
  return {c, gridIndex};
}

// The proxy is flat: groups, bills and footers are all rows under the root. With two grouping
// levels open, inner titles would be listed as well, so the callers group by one column.
QStringList TopTitles(const GroupingProxy& proxy) {
  QStringList titles;
  for (int r = 0; r < proxy.rowCount(); ++r)
    if (proxy.Kind(proxy.index(r, 0)) == GridRowKind::Group)
      titles << proxy.index(r, 0).data(GroupingProxy::GroupTitleRole).toString();
  return titles;
}

// Row kinds as letters: G group, D data, F group footer.
QString Shape(const GroupingProxy& proxy) {
  // The enum value picks the letter, so data, group and group footer must keep the values 0, 1 and
  // 2.
  QString shape;
  for (int r = 0; r < proxy.rowCount(); ++r)
    shape += QString("DGF").at(static_cast<int>(proxy.Kind(proxy.index(r, 0))));
  return shape;
}

class GroupingProxyTest : public ::testing::Test {
 protected:
  // Each row is id, type, company, amount, state. Records count from zero, so bill n is record n -
  // 1: the incomes are records 0, 2 and 4, the expenses 1 and 3.
  void SetUp() override {
    table = gridtest::MakeBills({{1, "收入", "中华", 10.0, 0},
                                 {2, "支出", "北方", 2.5, 1},
                                 {3, "收入", "阿里", 7.0, 2},
                                 {4, "支出", "中华", 1.5, 0},
                                 {5, "收入", "北方", 3.0, 1}});
    source = std::make_unique<plat::db::MemTableModel>(table.get());
    proxy.SetSourceModel(source.get());
  }
  // Proxy column 0 is the row-number indicator, so the three visible columns sit at 1 to 3. That
  // is why the tests sort by amount with sort(3) and by company with sort(2).
  void GroupBy(const QVector<GroupingProxy::BoundColumn>& groups, QVector<SummaryItem> groupItems = {}) {
    proxy.SetLayout({Bound("billid", "编号", 0), Bound("company", "单位", 2), Bound("amount", "金额", 3)},
                    groups, {{"amount", SummaryKind::Sum, false, "0.00"}}, std::move(groupItems));
  }

  // The order matters: members are destroyed from the last to the first, so the proxy goes before
  // its source model, and the source before the table it reads.
  std::unique_ptr<plat::db::MemTable> table;
  std::unique_ptr<plat::db::MemTableModel> source;
  GroupingProxy proxy;
};

TEST_F(GroupingProxyTest, PassesTheModelTesterThroughGroupingSortingAndEdits) {
  g_modelFailures.clear();
  const QtMessageHandler previous = qInstallMessageHandler(RecordFailures);
  {
    // The tester checks the proxy on each model signal, so the steps below need no checks of their
    // own. The block ends its life before the old message handler is put back.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    GroupBy({Bound("billtype", "类别", 1), Bound("company", "单位", 2)},
            {{"amount", SummaryKind::Sum, true, "0.00"}, {"amount", SummaryKind::Count, false, "0"}});
    proxy.SetAllExpanded(true);
    proxy.SetExpanded(proxy.index(0, 0), false);
    proxy.SetExpanded(proxy.index(0, 0), true);
    proxy.SetAllExpanded(false);
    // One outer group is opened among closed ones, so the sort and the edits that follow meet both
    // states.
    proxy.SetExpanded(proxy.index(1, 0), true);
    proxy.sort(3, Qt::DescendingOrder);
    table->First();
    table->Edit();
    // The current record is bill 1; moving it from 10 to 99 changes both the sort key and the
    // sums.
    table->FieldByName("amount").SetAsFloat(99);
    table->Post();
    table->Append();
    table->FieldByName("billid").SetAsInteger(6);
    // No other bill has this type, so posting the record has to create a new outer group.
    table->FieldByName("billtype").SetAsString("其他");
    table->Post();
    // The groups are dropped while the sort is still active, then the sort itself, and closing the
    // table takes the rows away last.
    GroupBy({});
    proxy.sort(-1);
    table->Close();
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(g_modelFailures.isEmpty()) << g_modelFailures.join('\n').toStdString();
}

TEST_F(GroupingProxyTest, GroupsAndTextSortFollowPinyinOrder) {
  // By pinyin a < bei < zhong. Plain code point order would give exactly the reverse: 中 is U+4E2D,
  // 北 U+5317 and 阿 U+963F.
  GroupBy({Bound("company", "单位", 2)});
  EXPECT_EQ(TopTitles(proxy), (QStringList{"单位 : 阿里", "单位 : 北方", "单位 : 中华"}));

  GroupBy({});
  proxy.sort(2, Qt::AscendingOrder);
  QStringList companies;
  for (int r = 0; r < proxy.rowCount(); ++r) companies << proxy.index(r, 2).data().toString();
  EXPECT_EQ(companies, (QStringList{"阿里", "北方", "北方", "中华", "中华"}));
  // Equal keys keep the load order (stable): ids 2 before 5, 1 before 4.
  EXPECT_EQ(proxy.index(1, 1).data().toString(), "2");
  EXPECT_EQ(proxy.index(3, 1).data().toString(), "1");

  // Column -1 switches sorting off and brings back the load order, in which bill 1 (中华) is first.
  proxy.sort(-1);
  EXPECT_EQ(proxy.index(0, 2).data().toString(), "中华");
}

TEST_F(GroupingProxyTest, AGroupWithoutAValueIsHeadedUnclassified) {
  table =
      gridtest::MakeBills({{1, "收入", "", 10.0, 0}, {2, "支出", "北方", 2.5, 1}, {3, "收入", "", 7.0, 2}});
  source = std::make_unique<plat::db::MemTableModel>(table.get());
  proxy.SetSourceModel(source.get());
  // Bills 1 and 3 both have an empty company. They share one group, which stands before the named
  // ones, and its title takes a fixed word in place of the value.
  GroupBy({Bound("company", "单位类别", 2)});
  EXPECT_EQ(TopTitles(proxy), (QStringList{"单位类别 : 未分类", "单位类别 : 北方"}));
}

TEST_F(GroupingProxyTest, NumbersSortByValueNotByText) {
  GroupBy({});
  table->First();
  table->Edit();
  // Bill 1 goes from 10 to 100. Compared as text, "100" would land between "1.5" and "2.5"; by
  // value it comes last.
  table->FieldByName("amount").SetAsFloat(100);
  table->Post();
  proxy.sort(3, Qt::AscendingOrder);
  QStringList amounts;
  for (int r = 0; r < proxy.rowCount(); ++r) amounts << proxy.index(r, 3).data().toString();
  EXPECT_EQ(amounts, (QStringList{"1.5", "2.5", "3", "7", "100"}));
}

TEST_F(GroupingProxyTest, ExpandStateIsKeptByGroupPathAcrossResortAndReload) {
  GroupBy({Bound("billtype", "类别", 1)});
  ASSERT_EQ(TopTitles(proxy), (QStringList{"类别 : 收入", "类别 : 支出"}));
  proxy.SetExpanded(proxy.index(1, 0), true);
  // Sorting by amount reorders the bills inside their groups; the groups keep their pinyin order,
  // so 支出 stays at row 1.
  proxy.sort(3, Qt::DescendingOrder);
  EXPECT_FALSE(proxy.IsExpanded(proxy.index(0, 0)));
  EXPECT_TRUE(proxy.IsExpanded(proxy.index(1, 0)));
  // A new group 其他 sorts before 收入 (qi < shou): the expanded group is found by its path, not its row.
  table->Append();
  table->FieldByName("billtype").SetAsString("其他");
  table->Post();
  ASSERT_EQ(TopTitles(proxy), (QStringList{"类别 : 其他", "类别 : 收入", "类别 : 支出"}));
  EXPECT_TRUE(proxy.IsExpanded(proxy.index(2, 0)));
  // Three groups with only 支出 open on its two bills. There is no F because this layout was given
  // no group summaries.
  EXPECT_EQ(Shape(proxy), "GGGDD");
}

TEST_F(GroupingProxyTest, ExpandingAndCollapsingInsertAndRemoveTheRowsUnderAGroup) {
  GroupBy({Bound("billtype", "类别", 1), Bound("company", "单位", 2)},
          {{"amount", SummaryKind::Sum, false, "0.00"}});
  EXPECT_EQ(Shape(proxy), "GG");
  proxy.SetExpanded(proxy.index(0, 0), true);  // 收入: 阿里, 北方, 中华 and its footer
  // Row 0 is 收入, rows 1 to 3 its companies, row 4 its footer and row 5 the closed 支出. An inner
  // group that is closed shows no footer.
  EXPECT_EQ(Shape(proxy), "GGGGFG");
  proxy.SetExpanded(proxy.index(2, 0), true);  // 收入 / 北方
  // Opening 北方 at row 2 adds bill 5 at row 3 and that company's own footer at row 4, pushing 中华 to
  // row 5.
  EXPECT_EQ(Shape(proxy), "GGGDFGFG");
  EXPECT_EQ(proxy.index(3, 1).data().toString(), "5");
  // Closing the outer group hides the inner one too; reopening shows it as it was.
  proxy.SetExpanded(proxy.index(0, 0), false);
  EXPECT_EQ(Shape(proxy), "GG");
  EXPECT_FALSE(proxy.IndexOfRecord(4).isValid());  // bill 5 lies in a closed group
  proxy.SetExpanded(proxy.index(0, 0), true);
  EXPECT_EQ(Shape(proxy), "GGGDFGFG");
  EXPECT_EQ(proxy.IndexOfRecord(4).row(), 3);
  // Expanding a data row or an open group changes nothing.
  proxy.SetExpanded(proxy.index(3, 0), true);
  proxy.SetExpanded(proxy.index(0, 0), true);
  EXPECT_EQ(Shape(proxy), "GGGDFGFG");
}

TEST_F(GroupingProxyTest, RowsMapBackToRecordsInsideGroups) {
  GroupBy({Bound("billtype", "类别", 1)}, {{"amount", SummaryKind::Sum, false, "0.00"}});
  proxy.SetExpanded(proxy.index(1, 0), true);  // 支出: two bills and the group footer
  ASSERT_EQ(Shape(proxy), "GGDDF");
  // Row 4 is the footer below bills 2 and 4: 2.5 + 1.5 = 4.00, in the amount column.
  EXPECT_EQ(proxy.index(4, 3).data().toString(), "4.00");
  EXPECT_FALSE(proxy.IndexOfRecord(0).isValid());  // 收入 is closed
  EXPECT_EQ(proxy.RecordIndex(proxy.IndexOfRecord(3)), 3);
  proxy.SetAllExpanded(true);
  for (int record = 0; record < 5; ++record) {
    // With column 1 the index points at the bill id, so the text must be the record number plus
    // one.
    const QModelIndex index = proxy.IndexOfRecord(record, 1);
    EXPECT_EQ(proxy.RecordIndex(index), record);
    EXPECT_EQ(index.data().toString(), QString::number(record + 1));
  }
}

// Adding 0.1 over and over in plain doubles drifts away from the true sum. Ten decimals bring such
// a drift to light, while two would round it away.
TEST(GroupingProxySums, HundredThousandSmallAmountsAddUpExactly) {
  QVector<QVector<QVariant>> rows;
  for (int i = 0; i < 100000; ++i)
    rows << QVector<QVariant>{i, i % 2 ? "支出" : "收入", "x", i % 2 ? 0.2 : 0.1, 0};
  auto table = gridtest::MakeBills(rows);
  plat::db::MemTableModel source(table.get());
  GroupingProxy proxy;
  proxy.SetSourceModel(&source);
  proxy.SetLayout(
      {Bound("amount", "金额", 0)}, {Bound("billtype", "类别", 1)},
      {{"amount", SummaryKind::Sum, false, "0.0000000000"}, {"amount", SummaryKind::Sum, false, "#,##0.00"}},
      {{"amount", SummaryKind::Sum, true, "0.0000000000"},
       {"amount", SummaryKind::Average, false, "0.000000000000"}});
  // Two summaries on one column are joined by a space. The total is 50,000 x 0.1 + 50,000 x 0.2 =
  // 15,000.
  EXPECT_EQ(proxy.FooterText(1), "15000.0000000000 15,000.00");
  EXPECT_EQ(proxy.index(0, 1).data().toString(), "5000.0000000000");   // 收入: 50,000 x 0.1
  EXPECT_EQ(proxy.index(1, 1).data().toString(), "10000.0000000000");  // 支出: 50,000 x 0.2
  proxy.SetExpanded(proxy.index(0, 0), true);
  // Row 0 is the open group and rows 1 to 50,000 are its bills, so the footer is row 50,001. It
  // carries the average, 5,000 / 50,000 = 0.1.
  const QModelIndex incomeFooter = proxy.index(50001, 1);
  ASSERT_EQ(proxy.Kind(incomeFooter), GridRowKind::GroupFooter);
  EXPECT_EQ(incomeFooter.data().toString(), "0.100000000000");
}

}  // namespace
