// The batch updates of the counterparty directory: the value picker, the
// category and stop-flag runs over the ticked rows (row by row), and
// what the list shows afterwards.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "DepartmentFixture.h"
#include "basedata/CounterpartyBatchUpdate.h"
#include "basedata/TFrm_AA_CompanyList.h"
#include "basedata/TFrm_AA_PatchEdit1.h"
#include "basedata/TFrm_Clt_TreeList.h"
#include "core/Globals.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"

namespace {

using basedata::TFrm_AA_CompanyList;
using basedata::TFrm_AA_PatchEdit1;

// Drives the batch commands of the list window against a small seeded database and compares three
// things: the stored rows, the messages and what the list still shows. Most list tests tick rows,
// register a driver for the modal picker, then trigger the menu handler and wait until the list is
// idle. The driver and any expected prompt have to be in place before the command, because the
// dialog opens inside it. Two tests skip the window and call the update function directly with a
// spec. The list pointer is shared with teardown, which destroys the window before the base
// fixture goes down.
class CounterpartyBatchTest : public deptest::BaseDataTest {
 protected:
  // All four companies start in category 2, not stopped, with operator 旧 and no update time, so a
  // touched row is easy to tell from an untouched one. Unit 吨 carries useflag 1 so that the picker
  // test can show it is left out.
  void SetUp() override {
    BaseDataTest::SetUp();
    Exec(
        {"insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
         "(1,'供应商',-1,'01','01'),(2,'客户',-1,'02','02')",
         "insert into aa_company (companyid,tablecode,name,companytypeid,useflag,updateop) values "
         "(1,'DW001','甲',2,0,'旧'),(2,'DW002','乙',2,0,'旧'),(3,'DW003','丙',2,0,'旧'),(4,'DW004','丁',2,0,'"
         "旧')",
         "insert into aa_unit (unitid,name,useflag) values (1,'箱',0),(2,'个',0),(3,'吨',1)"});
  }
  void TearDown() override {
    if (m_list != nullptr) {
      // Outstanding work has to finish before the window is deleted, and both come before the base
      // teardown.
      EXPECT_TRUE(Settle(m_list));
      delete m_list;
    }
    BaseDataTest::TearDown();
  }
  // Rows are zero-based positions in the list, so {0, 2, 3} ticks companies 1, 3 and 4. A failed
  // ASSERT here leaves only this helper, not the calling test; the pointer is already set by then,
  // so teardown still deletes the window.
  void OpenListWithTicks(const QList<int>& rows) {
    m_list = new TFrm_AA_CompanyList;
    m_list->resize(1000, 600);
    m_list->show();
    ASSERT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
    // Whatever selection opening the list produced is dropped, leaving exactly the requested rows
    // ticked.
    m_list->cxGrid1->DataController().ClearSelection();
    for (int row : rows) m_list->cxGrid1->DataController().SelectRow(row);
  }
  // Commands may go on working after the handler returns, so the checks that follow are only valid
  // once the list is no longer busy.
  void Run(const std::function<void()>& command) {
    command();
    EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
  }
  // Reads the list's in-memory table rather than the database, which lets a test tell a patched
  // row from one that was merely stored.
  QString Shown(int row, const char* field) {
    plat::db::MemTable& t = m_list->FDM_Master1;
    return t.Value(row, t.FieldIndex(field)).toString();
  }
  // Runs the picker in `mode`, lets `drive` act on it, returns the choice.
  static std::pair<bool, TFrm_AA_PatchEdit1::Choice> Pick(int mode,
                                                          std::function<void(TFrm_AA_PatchEdit1*)> drive,
                                                          CounterpartyBatchTest* test) {
    // The driver is captured by value, so the registered handler keeps its own copy. A dialog of
    // another type arrives in it as null.
    test->DriveModals([drive](QDialog* dialog) { drive(qobject_cast<TFrm_AA_PatchEdit1*>(dialog)); });
    TFrm_AA_PatchEdit1::Choice choice;
    const bool confirmed = TFrm_AA_PatchEdit1::Pick(nullptr, mode, &choice);
    return {confirmed, choice};
  }

  TFrm_AA_CompanyList* m_list = nullptr;
};

TEST_F(CounterpartyBatchTest, PickerOffersTheValuesOfItsMode) {
  struct Case {
    int mode;
    QString caption;
    QStringList items;
    QString selected;
  };
  // Mode 2 reads its items from aa_unit: a blank entry comes first, then 个 before 箱 although 箱 was
  // inserted first, and 吨 is absent because of its useflag. The blank entry is the preselected one
  // and still counts as a choice, whereas mode -5 has no items and confirms nothing.
  const Case cases[] = {
      {-11, "更新往来单位停用标志为：", {"启用", "停用"}, "停用"},
      {-10, "更新产品停用标志为：", {"启用", "停用"}, "停用"},
      {-12, "更新往来单位客户标志为：", {"否", "是"}, "是"},
      {-13, "更新往来单位厂商标志为：", {"否", "是"}, "是"},
      {-5, "名称：", {}, ""},
      {2, "更新产品单位为：", {"", "个", "箱"}, ""},
  };
  for (const Case& c : cases) {
    const auto [confirmed, choice] = Pick(
        c.mode,
        [&c](TFrm_AA_PatchEdit1* p) {
          ASSERT_NE(p, nullptr);
          EXPECT_EQ(p->Label4->text(), c.caption) << c.mode;
          QStringList items;
          for (int i = 0; i < p->BoxGoodsFlag->count(); ++i) items << p->BoxGoodsFlag->itemText(i);
          EXPECT_EQ(items, c.items) << c.mode;
          EXPECT_EQ(p->BoxGoodsFlag->currentText(), c.selected) << c.mode;
          p->BitBtn2->click();
        },
        this);
    // 确定 on the preselected item; with nothing to select it chooses nothing.
    EXPECT_EQ(confirmed, !c.items.isEmpty()) << c.mode;
    // 停用 stands for 1, the value written to useflag; 启用 is 0, as the second pick below checks.
    if (c.mode == -11) {
      EXPECT_EQ(choice.valueId, 1);
    }
    if (c.mode == 2) {
      EXPECT_EQ(choice.targetNameField, "unit_name");
    }
  }
  // Another item, and 退出.
  auto [confirmed, choice] = Pick(
      -11,
      [](TFrm_AA_PatchEdit1* p) {
        p->BoxGoodsFlag->setCurrentIndex(0);
        p->BitBtn2->click();
      },
      this);
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(choice.valueId, 0);
  EXPECT_EQ(choice.valueText, "启用");
  confirmed = Pick(
                  -11, [](TFrm_AA_PatchEdit1* p) { p->BitBtn3->click(); }, this)
                  .first;
  EXPECT_FALSE(confirmed);
}

TEST_F(CounterpartyBatchTest, PickerWithAFailedListChoosesNothing) {
  // The table has to go before the picker opens, since that is when the units are read.
  Exec({"drop table aa_unit"});
  const auto [confirmed, choice] = Pick(
      2, [](TFrm_AA_PatchEdit1* p) { p->BitBtn2->click(); }, this);
  // Only the empty entry and nothing selected: 确定 chooses nothing.
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(choice.valueText, QString());
  EXPECT_EQ(LogEntries().filter("A_10000").size(), 1);
}

TEST_F(CounterpartyBatchTest, CategoryUpdateWritesEveryTickedRowAndPatchesTheList) {
  // The quote in the operator name checks that it reaches the updateop column intact.
  core::CurrentStaffName = QStringLiteral("O'Neil");
  OpenListWithTicks({0, 2, 3});
  DriveModals([](QDialog* dialog) {
    auto* picker = qobject_cast<basedata::TFrm_Clt_TreeList*>(dialog);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "往来单位分类");
    // The category tree loads in the background, so searching it earlier could miss the node.
    ASSERT_TRUE(WaitFor([picker] { return !picker->Busy(); }));
    const auto found = picker->TreeView1->findItems("供应商", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    picker->TreeView1->setCurrentItem(found.first());
    picker->SpeedButton1->click();
  });
  Run([this] { m_list->N20Click(); });
  // Company 2 was not ticked and keeps its category, its empty update time and its old operator.
  EXPECT_EQ(Rows("select companyid,companytypeid,ifnull(updatetime,''),updateop from aa_company order by 1"),
            QStringList({"1,1,2024-03-05 14:07:31,O'Neil", "2,2,,旧", "3,1,2024-03-05 14:07:31,O'Neil",
                         "4,1,2024-03-05 14:07:31,O'Neil"}));
  EXPECT_EQ(Shown(0, "by_companytype"), "供应商");
  EXPECT_EQ(Shown(0, "companytypeid"), "1");
  EXPECT_EQ(Shown(1, "by_companytype"), "客户");
  // The ticks survive the update, so the second run below works on the same three rows without
  // ticking again.
  EXPECT_EQ(m_list->cxGrid1->DataController().GetSelectedCount(), 3);

  // The root takes the category away.
  DriveModals([](QDialog* dialog) {
    auto* picker = qobject_cast<basedata::TFrm_Clt_TreeList*>(dialog);
    ASSERT_TRUE(WaitFor([picker] { return !picker->Busy(); }));
    picker->TreeView1->setCurrentItem(picker->TreeView1->topLevelItem(0));
    picker->SpeedButton1->click();
  });
  Run([this] { m_list->N20Click(); });
  // Choosing the root stores 0 rather than null, and the list then shows an empty category name.
  EXPECT_EQ(Rows("select companytypeid from aa_company where companyid=1"), QStringList({"0"}));
  EXPECT_EQ(Shown(0, "by_companytype"), "");
}

TEST_F(CounterpartyBatchTest, StopFlagRowsStayShownUntilTheNextLoad) {
  OpenListWithTicks({1, 2});
  DriveModals([](QDialog* dialog) { qobject_cast<TFrm_AA_PatchEdit1*>(dialog)->BitBtn2->click(); });
  Run([this] { m_list->N2Click(); });
  EXPECT_EQ(Rows("select companyid from aa_company where useflag=1 order by 1"), QStringList({"2", "3"}));
  // The two stopped rows are patched in place and stay visible. Only the reload through N6Click
  // applies the filter again, leaving 4 - 2 = 2 rows.
  EXPECT_EQ(m_list->FDM_Master1.RecordCount(), 4);
  EXPECT_EQ(Shown(1, "useflag"), "1");
  Run([this] { m_list->N6Click(); });
  EXPECT_EQ(m_list->FDM_Master1.RecordCount(), 2);
  // Closing the picker updates nothing.
  m_list->cxGrid1->DataController().SelectRow(0, false);
  DriveModals([](QDialog* dialog) { dialog->close(); });
  Run([this] { m_list->N2Click(); });
  EXPECT_EQ(Rows("select count(*) from aa_company where useflag=1"), QStringList({"2"}));
}

TEST_F(CounterpartyBatchTest, RowsThatAreGoneAreReportedAndTheOthersAreUpdated) {
  // Four rows ticked, two of them deleted meanwhile: exactly those two are
  // reported, from the last row to the first, and the other two are changed.
  OpenListWithTicks({0, 1, 2, 3});
  // The deletion must follow the load, so that the list still holds and ticks rows the database no
  // longer has.
  Exec({"delete from aa_company where companyid in (2,4)"});
  DriveModals([](QDialog* dialog) { qobject_cast<TFrm_AA_PatchEdit1*>(dialog)->BitBtn2->click(); });
  // The number in the message is the row position plus one: companies 2 and 4 sit at rows 1 and 3
  // and are reported as 2 and 4, last first.
  Prompts().ExpectInfoText(
      QStringLiteral("序号：4：保存失败！该资料不存在！\r\n序号：2：保存失败！该资料不存在！\r\n"));
  Run([this] { m_list->N2Click(); });
  EXPECT_EQ(Rows("select companyid,useflag,ifnull(updatetime,'') from aa_company order by 1"),
            QStringList({"1,1,2024-03-05 14:07:31", "3,1,2024-03-05 14:07:31"}));
  EXPECT_EQ(Shown(0, "useflag"), "1");
  EXPECT_EQ(Shown(1, "useflag"), "0") << "a row that was not changed keeps what it showed";
  EXPECT_EQ(Shown(2, "useflag"), "1");
  EXPECT_EQ(Shown(3, "useflag"), "0");
}

TEST_F(CounterpartyBatchTest, ARowTheDatabaseRefusesIsReportedAndTheOthersAreUpdated) {
  // The trigger aborts only the update of company 3, so its neighbours show whether one refused
  // row stops the run.
  Exec(
      {"create trigger refuse3 before update on aa_company when old.companyid=3 "
       "begin select raise(abort,'locked'); end"});
  basedata::BatchUpdateSpec spec;
  spec.column = QStringLiteral("useflag");
  spec.value = 1;
  spec.operatorName = QStringLiteral("管理员");
  spec.stamp = QStringLiteral("2024-03-05 14:07:31");
  const basedata::BatchUpdateOutcome outcome = basedata::UpdateCounterparties(spec, {{1, 1}, {3, 3}, {4, 4}});
  // A refused write gets the short message, without the "does not exist" part used for a vanished
  // row. The ids come back as 4, 1 because the run goes from last to first.
  EXPECT_EQ(outcome.report, QStringLiteral("序号：3：保存失败！\r\n"));
  EXPECT_EQ(outcome.updatedIds, QList<int>({4, 1}));
  EXPECT_EQ(Rows("select companyid from aa_company where useflag=1 order by 1"), QStringList({"1", "4"}));
  EXPECT_EQ(LogEntries().filter("A_10002").size(), 1);
}

TEST_F(CounterpartyBatchTest, OnlyTheBatchColumnsCanBeWritten) {
  basedata::BatchUpdateSpec spec;
  // Placed in a set clause, this text would form valid SQL that sets useflag. The zero count below
  // therefore shows that the column name itself was rejected, not that a statement failed.
  spec.column = QStringLiteral("name=name,useflag");
  spec.value = 1;
  const basedata::BatchUpdateOutcome outcome = basedata::UpdateCounterparties(spec, {{1, 1}});
  EXPECT_TRUE(outcome.updatedIds.isEmpty());
  EXPECT_EQ(Rows("select count(*) from aa_company where useflag=1"), QStringList({"0"}));
}

}  // namespace
