// The bill windows run offscreen over a real data file: entering and saving a
// bill, the edit window's guards, and the bill query's list and commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "BillFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "bills/TFrm_SS_SaleQuery1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/ui/ButtonEnterKey.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "records/BillCode.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "ui/common/DisplaySettings.h"

namespace billtest {
namespace {

// With BILL_SCREENSHOTS set to a folder, the windows are grabbed there as PNGs.
void ShotBillWindow(QWidget* window, const char* name) {
  const QString folder = qEnvironmentVariable("BILL_SCREENSHOTS");
  if (folder.isEmpty()) return;
  window->resize(1200, 720);
  QTest::qWait(200);
  window->grab().save(folder + "/" + name + ".png");
}

class BillWindowTest : public BillTest {
 protected:
  // 收入查询 over three income bills of one day, three to a page, loaded.
  struct ThreeBillQuery {
    std::unique_ptr<bills::TFrm_SS_SaleQuery1> window = std::make_unique<bills::TFrm_SS_SaleQuery1>();
    QSignalSpy loaded{window.get(), &bills::DocumentQueryWindow::ListLoaded};
    QSignalSpy finished{window.get(), &bills::DocumentQueryWindow::OperationFinished};
    bool shown = false;
  };
  std::unique_ptr<ThreeBillQuery> OpenThreeBillQuery() {
    Exec(
        {"insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt,billstate) values"
         "(11,0,'SR-011','2024-03-05','2024-03-05',10,0),(12,0,'SR-012','2024-03-05','2024-03-05',20,0),"
         "(13,0,'SR-013','2024-03-05','2024-03-05',30,0)"});
    core::ListPageSize = 3;
    shell::QueryWindowType = 0;
    auto opened = std::make_unique<ThreeBillQuery>();
    opened->window->show();
    opened->shown =
        WaitFor([&] { return opened->loaded.count() > 0 && opened->window->ActiveWorkers() == 0; });
    return opened;
  }
  std::unique_ptr<bills::TFrm_AA_ModalEdit1> OpenEdit(int saleId, int type, int viewOnly) {
    auto window = std::make_unique<bills::TFrm_AA_ModalEdit1>();
    window->SaleId = saleId;
    window->SaleType = type;
    window->ViewOnly = viewOnly;
    window->FormShow();
    EXPECT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
    return window;
  }
  static void Save(bills::TFrm_SS_SaleInfo1* frame, plat::ui::WorkerHost* host) {
    QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
    frame->BitBtn1->click();
    EXPECT_TRUE(WaitFor([&] { return done.count() > 0 && host->ActiveWorkers() == 0; }));
  }
};

TEST_F(BillWindowTest, ANewIncomeBillIsSavedAndTheNextOneIsProposed) {
  auto window = OpenAdd(0);
  EXPECT_EQ(window->windowTitle(), "收入开单");
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  EXPECT_EQ(frame->LB_BillTitle->text(), "收入单");
  EXPECT_EQ(frame->Label2->text(), "记账日期：");
  EXPECT_EQ(frame->EditOP->text(), "管理员");
  EXPECT_EQ(frame->DateTimePicker1->date(), QDate(2024, 3, 5));
  const QString proposed = frame->Edit1->text();
  EXPECT_FALSE(proposed.isEmpty());
  EXPECT_FALSE(frame->SpdBillCnt->isEnabled()) << "the attachment editor is not part of this build";

  frame->Edit4->setText("1,234.5");
  EXPECT_EQ(frame->Edit_Cn->text(), "壹仟贰佰叁拾肆元伍角");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  frame->Box_Company->SetText("甲公司");
  frame->Box_Company->SetTag(1);
  frame->Edit3->setText("首笔'货款");
  ShotBillWindow(window.get(), "new_bill");
  Save(frame, window.get());

  EXPECT_EQ(
      Rows("select billcode,billtype,t_amt,cnamt,company_name,companyid,m_summary,op_name,billstate,y1,q1 "
           "from ss_sale where saleid=4"),
      QStringList{proposed + "|0|1234.5|壹仟贰佰叁拾肆元伍角|甲公司|1|首笔'货款|管理员|0|4|1"});
  EXPECT_EQ(Rows("select billid,billcode from xt_log"), QStringList{"4|" + proposed});
  // The window stays open on the next new bill.
  EXPECT_TRUE(WaitFor([&] { return frame->Edit1->text() != proposed && window->ActiveWorkers() == 0; }));
  EXPECT_EQ(frame->SaleId, 0);
  EXPECT_TRUE(frame->Edit_Cn->text().isEmpty());
  EXPECT_TRUE(frame->Edit3->text().isEmpty());
}

// A second click on 保存 that comes as the save ends, before the next new
// bill is on screen, saves nothing: 保存 is enabled again once that bill is
// shown, with its proposed code.
TEST_F(BillWindowTest, ASecondClickWhileTheNextBillLoadsSavesNothing) {
  auto window = OpenAdd(0);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  const QString proposed = frame->Edit1->text();
  frame->Edit4->setText("777.77");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  // The second click lands right after the save's reply (queued behind it,
  // ahead of anything the next bill's loading posts).
  bool enabledMeanwhile = true;
  QObject::connect(
      frame, &bills::TFrm_SS_SaleInfo1::SaveFinished, frame,
      [&] {
        enabledMeanwhile = frame->BitBtn1->isEnabled();
        frame->BitBtn1->click();
      },
      Qt::QueuedConnection);
  QSignalSpy shown(frame, &bills::TFrm_SS_SaleInfo1::BillShown);
  frame->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  EXPECT_FALSE(enabledMeanwhile);
  EXPECT_EQ(Rows("select billcode,t_amt from ss_sale where saleid>3"), QStringList{proposed + "|777.77"});
  EXPECT_TRUE(frame->BitBtn1->isEnabled());
  EXPECT_NE(frame->Edit1->text(), proposed);
}

// A code another bill took meanwhile is told in a box. A click that reaches
// the window while the box is shown (a real box runs the window's events)
// meets a disabled 保存: the bill is saved once.
TEST_F(BillWindowTest, ASecondClickWhileTheStoredCodeIsToldSavesNothing) {
  auto window = OpenAdd(0);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  const QString proposed = frame->Edit1->text();
  Exec({"insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt,billstate) values(9,0,'" +
        proposed + "','2024-03-05','2024-03-05',1,0)"});
  const QString stored = records::FetchNextBillCode(records::kBillConfigIncome);
  frame->Edit4->setText("777.77");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  BoxLoopScope box;
  bool enabledAtBox = true;
  box->whileShown = [&] {
    enabledAtBox = frame->BitBtn1->isEnabled();
    frame->BitBtn1->click();
  };
  box->ExpectInfo("单据已保存，单据编号为【" + stored + "】，不是开单时显示的【" + proposed +
                  "】（编号规则已更改或该编号已被使用）！");
  QSignalSpy shown(frame, &bills::TFrm_SS_SaleInfo1::BillShown);
  frame->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  EXPECT_FALSE(enabledAtBox);
  EXPECT_EQ(Rows("select billcode from ss_sale where t_amt=777.77"), QStringList{stored});
}

// A new bill put on screen before midnight and saved after it: the operator
// says which day it is for, and its dates and code are of that one day. 否
// keeps the day it was opened on (and its proposed code); 是 moves both dates
// and the code to the new day, and the box says why the code is not the one
// shown.
TEST_F(BillWindowTest, ABillOpenedBeforeMidnightIsSavedForTheDayTheOperatorSays) {
  const QString question = "本单开单时是2024-03-05，现在已是2024-03-06，是否把本单的日期和编号改为今天？";
  for (const bool today : {false, true}) {
    SCOPED_TRACE(today ? "today" : "the day it was opened");
    plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(23, 58)));
    auto window = OpenAdd(0);
    bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
    const QString proposed = frame->Edit1->text();
    EXPECT_TRUE(proposed.contains("20240305")) << proposed.toStdString();
    frame->Edit4->setText("66");
    frame->Box_JSFS->SetText("销售收入");
    frame->Box_JSZH->SetText("现金");
    plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 2)));
    Prompts().ExpectQuestion(question, today ? plat::ui::Answer::Yes : plat::ui::Answer::No);
    const QString next = records::FetchNextBillCode(records::kBillConfigIncome);
    if (today) {
      Prompts().ExpectInfo("单据已保存，单据编号为【" + next + "】，不是开单时显示的【" + proposed +
                           "】（开单后日期已变为2024-03-06）！");
    }
    Save(frame, window.get());
    EXPECT_EQ(Prompts().Pending(), 0);
    EXPECT_EQ(Rows("select billcode,billdate,actdate from ss_sale where t_amt=66"),
              QStringList{today ? next + "|2024-03-06|2024-03-06" : proposed + "|2024-03-05|2024-03-05"});
    Exec({"delete from ss_sale where t_amt=66"});
    EXPECT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
  }
  // The operator who picked the dates is not asked.
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(23, 58)));
  auto window = OpenAdd(0);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  frame->Edit4->setText("67");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  frame->DateTimePicker1->setDate(QDate(2024, 3, 4));
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 2)));
  const QString proposed = frame->Edit1->text();
  const QString next = records::FetchNextBillCode(records::kBillConfigIncome);
  Prompts().ExpectInfo("单据已保存，单据编号为【" + next + "】，不是开单时显示的【" + proposed +
                       "】（开单后日期已变为2024-03-06）！");
  Save(frame, window.get());
  EXPECT_EQ(Rows("select billdate,actdate from ss_sale where t_amt=67"),
            QStringList{"2024-03-04|2024-03-05"});
}

// A bill of amount 0 is saved only when the operator says so: 否 (the
// default, for the second click of a double click) keeps it in the window, 是
// saves it. An edit that keeps a stored 0 asks nothing; one that makes a
// stored amount 0 asks again.
TEST_F(BillWindowTest, ABillOfNothingIsSavedOnlyWhenTheOperatorSaysSo) {
  for (const int type : {0, 1}) {
    SCOPED_TRACE(type);
    auto window = OpenAdd(type);
    bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
    frame->Box_JSFS->SetText(type == 0 ? "销售收入" : "办公费");
    frame->Box_JSZH->SetText("现金");
    frame->Edit3->setText("零元");
    const QString question = type == 0 ? "收入金额为0，是否仍要保存？" : "支出金额为0，是否仍要保存？";
    Prompts().ExpectQuestionDefaultNo(question, plat::ui::Answer::No);
    frame->BitBtn1->click();
    EXPECT_EQ(Prompts().Pending(), 0);
    EXPECT_EQ(window->ActiveWorkers(), 0) << "no save started";
    EXPECT_EQ(frame->Edit3->text(), "零元");
    EXPECT_EQ(Rows("select count(*) from ss_sale where m_summary='零元'"), QStringList{"0"});
    Prompts().ExpectQuestionDefaultNo(question, plat::ui::Answer::Yes);
    Save(frame, window.get());
    EXPECT_EQ(Rows("select t_amt,cnamt from ss_sale where m_summary='零元'"), QStringList{"0|零元整"});

    const int id = Rows("select saleid from ss_sale where m_summary='零元'").value(0).toInt();
    auto edit = OpenEdit(id, type, 0);
    edit->show();
    edit->BillFrame->Edit3->setText("零元已核");
    Save(edit->BillFrame, edit.get());
    EXPECT_EQ(Rows("select t_amt from ss_sale where m_summary='零元已核'"), QStringList{"0"});
    Exec({"delete from ss_sale where saleid=" + QString::number(id)});

    // A stored 500.00 (or 80.00) typed down to 0: asked, and 否 stores nothing.
    auto nonZero = OpenEdit(type == 0 ? 1 : 3, type, 0);
    nonZero->show();
    nonZero->BillFrame->Edit4->setText("0");
    Prompts().ExpectQuestionDefaultNo(question, plat::ui::Answer::No);
    nonZero->BillFrame->BitBtn1->click();
    EXPECT_EQ(Prompts().Pending(), 0);
    EXPECT_EQ(nonZero->ActiveWorkers(), 0) << "no save started";
    EXPECT_EQ(Rows("select t_amt from ss_sale where saleid in (1,3) order by saleid"),
              (QStringList{"500", "80"}));
  }
}

// On a 1024x700 screen the tab area leaves about 1010x480 to the bill window: its save and
// exit buttons stay inside that room (the window takes no more height than it is given),
// and so does every field at the least width the form needs.
TEST_F(BillWindowTest, SaveAndExitStayInsideTheWindowOnASmallScreen) {
  auto window = OpenAdd(0);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  for (const QSize size : {QSize(1010, 480), QSize(1010, 420), QSize(1200, 720)}) {
    window->resize(size);
    QTest::qWait(50);
    QApplication::processEvents();
    const QRect inside = window->rect() & QRect(QPoint(0, 0), size);
    for (QPushButton* button : {frame->BitBtn1, frame->BitBtn3}) {
      const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
      EXPECT_TRUE(inside.contains(at)) << button->text().toStdString() << " at " << at.x() << "," << at.y()
                                       << " in " << size.width() << "x" << size.height();
      EXPECT_TRUE(button->isVisible());
    }
  }
  if (!qEnvironmentVariableIsEmpty("BILL_SCREENSHOTS")) {
    window->resize(1010, 480);
    QTest::qWait(200);
    window->grab().save(qEnvironmentVariable("BILL_SCREENSHOTS") + "/bill_1024x700.png");
  }
}

TEST_F(BillWindowTest, RefusalsLeaveTheEnteredBillInTheWindow) {
  auto window = OpenAdd(1);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  EXPECT_EQ(frame->Label5->text(), "支出金额：");
  frame->Box_JSFS->SetText(QString());
  frame->Edit4->setText("-5");
  Prompts().ExpectInfo("支出金额不能为负数！");
  frame->BitBtn1->click();
  // The amount box takes only an amount: typed letters and a second point are refused.
  frame->Edit4->clear();
  QTest::keyClicks(frame->Edit4, "12a.5.3x");
  EXPECT_EQ(frame->Edit4->text(), "12.53");
  frame->Edit4->setText("5");
  Prompts().ExpectInfo("支出类别不能为空，请重新选择！");
  frame->BitBtn1->click();
  // A save that fails keeps everything entered.
  frame->Box_JSFS->SetText("办公费");
  frame->Box_JSZH->SetText("现金");
  frame->Edit3->setText("keep me");
  Exec({"create trigger failsale before insert on ss_sale begin select raise(abort,'disk full'); end"});
  Prompts().ExpectInfo("保存失败！");
  Save(frame, window.get());
  EXPECT_EQ(frame->Edit3->text(), "keep me");
  // The amount refusal put the focus in the amount box; left, the box shows its format.
  EXPECT_EQ(frame->Edit4->text(), "5.00");
  EXPECT_EQ(Rows("select count(*) from ss_sale"), QStringList{"3"});
  // Without the right to add, the refusal comes before any check.
  core::CurrentRightLevel = core::kRightLevelOther;
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "支出开单中添加【新增】权限！");
  frame->BitBtn1->click();
}

TEST_F(BillWindowTest, EditWindowShowsTheBillAndGuardsItsState) {
  auto edit = OpenEdit(1, 0, 0);
  bills::TFrm_SS_SaleInfo1* frame = edit->BillFrame;
  EXPECT_EQ(edit->windowTitle(), "修改单据");
  EXPECT_EQ(frame->Edit1->text(), "SR-001");
  EXPECT_EQ(frame->Box_Company->Text(), "甲公司");
  EXPECT_TRUE(frame->BitBtn1->isEnabled());
  EXPECT_TRUE(frame->BitBtn4->isHidden());
  EXPECT_TRUE(frame->Edit_Cn->text().isEmpty()) << "filling does not recompute the stored capital text";
  ShotBillWindow(edit.get(), "edit_bill");
  // A counterparty's current name shows; typing over it drops the key and the linked invoice.
  Exec({"update aa_company set name='甲公司（新）' where companyid=1"});
  settings::InputCompanyName = true;
  auto again = OpenEdit(1, 0, 0);
  EXPECT_EQ(again->BillFrame->Box_Company->Text(), "甲公司（新）");
  again->BillFrame->Box_LinkInvoice->SetTag(9);
  again->BillFrame->Box_LinkInvoice->SetText("KP-9");
  QTest::keyClicks(again->BillFrame->Box_Company->Edit(), "B");
  EXPECT_EQ(again->BillFrame->Box_Company->Tag(), 0);
  EXPECT_EQ(again->BillFrame->Box_LinkInvoice->Tag(), 0);
  EXPECT_TRUE(again->BillFrame->Box_LinkInvoice->Text().isEmpty());

  // Changing the remark saves, marks the window saved and closes it.
  frame->Edit2->setEditText("改过");
  edit->show();
  Save(frame, edit.get());
  EXPECT_EQ(edit->BillSaved, 1);
  EXPECT_EQ(Rows("select m_remark from ss_sale where saleid=1"), QStringList{"改过"});

  // At least three quarters of the screen's work area, 835 x 500 and the whole
  // bill, as far as the work area allows.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize atLeast = QSize(835, 500)
                            .expandedTo(QSize(area.width() / 4 * 3, area.height() / 4 * 3))
                            .expandedTo(bills::TFrm_SS_SaleInfo1::kFieldsFullSize)
                            .boundedTo(area.size());
  EXPECT_GE(edit->width(), atLeast.width());
  EXPECT_GE(edit->height(), atLeast.height());
  EXPECT_LE(edit->width(), std::max(area.width(), 835));
  EXPECT_LE(edit->height(), std::max(area.height(), 500));

  auto voided = OpenEdit(2, 0, 0);
  EXPECT_FALSE(voided->BillFrame->BitBtn1->isEnabled());
  auto viewOnly = OpenEdit(1, 0, 1);
  EXPECT_EQ(viewOnly->windowTitle(), "单据明细");
  EXPECT_FALSE(viewOnly->BillFrame->BitBtn1->isEnabled());
  Prompts().ExpectInfo("单据状态已改变或已删除！");
  auto gone = OpenEdit(99, 0, 0);
  EXPECT_FALSE(gone->BillFrame->BitBtn1->isEnabled());
}

TEST_F(BillWindowTest, EnterWalksTheBillFieldsToSaveOrExit) {
  auto window = OpenAdd(0);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  bills::TFrm_SS_SaleInfo1* f = window->BillFrame;
  QWidget* const expected[] = {f->Edit1,
                               f->EditOP,
                               f->Edit4,
                               f->Edit_Cn,
                               f->DateTimePicker2,
                               f->Box_JSFS->Edit(),
                               f->Box_JSZH->Edit(),
                               f->Box_JBR->Edit(),
                               f->Edit3,
                               f->Box_Company->Edit(),
                               f->Box_Department->Edit(),
                               f->Box_YWXM->Edit(),
                               f->Box_LinkInvoice->Edit(),
                               f->Edit2,
                               f->BitBtn1};
  // The focus may sit in a child of the control (the remark box's edit).
  auto focused = [](QWidget* w) {
    QWidget* focus = QApplication::focusWidget();
    return focus == w || (focus != nullptr && w->isAncestorOf(focus));
  };
  // The lookups hold their picks; everything else is typed, and Enter alone walks to a saved bill.
  f->Box_JSFS->SetText("销售收入");
  f->Box_JSZH->SetText("现金");
  plat::ui::ButtonEnterKey::Install(*QCoreApplication::instance());
  QWidget* at = f->DateTimePicker1;
  for (QWidget* next : expected) {
    QTest::keyClick(at, Qt::Key_Return);
    EXPECT_TRUE(focused(next)) << next->objectName().toStdString();
    if (next == f->Edit4) QTest::keyClicks(f->Edit4, "88");
    at = next;
  }
  const QString code = f->Edit1->text();
  QSignalSpy done(f, &bills::TFrm_SS_SaleInfo1::SaveFinished);
  QTest::keyClick(f->BitBtn1, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return done.count() > 0 && window->ActiveWorkers() == 0; }));
  EXPECT_EQ(Rows("select t_amt,jsfs_name from ss_sale where billcode='" + code + "'"),
            QStringList{"88|销售收入"});
  auto viewOnly = OpenEdit(1, 0, 1);
  viewOnly->show();
  viewOnly->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewOnly.get()));
  QTest::keyClick(viewOnly->BillFrame->Edit2, Qt::Key_Return);
  EXPECT_TRUE(focused(viewOnly->BillFrame->BitBtn3));
}

TEST_F(BillWindowTest, CopyTakesTheSourceOnceAndOnlyOfItsOwnType) {
  core::CopySourceSaleId = 3;  // an expense bill
  auto income = OpenAdd(0);
  EXPECT_EQ(core::CopySourceSaleId.load(), 0);
  EXPECT_TRUE(income->BillFrame->Edit3->text().isEmpty());
  EXPECT_EQ(income->BillFrame->Edit4->text(), "0.00");
  Exec({"update ss_sale set m_summary='租金',actdate='2024-02-01' where saleid=1"});
  core::CopySourceSaleId = 1;
  QSignalSpy shown(income->BillFrame, &bills::TFrm_SS_SaleInfo1::BillShown);
  income->N1Click();
  EXPECT_TRUE(WaitFor([&] { return shown.count() > 0 && income->ActiveWorkers() == 0; }));
  EXPECT_EQ(income->BillFrame->Edit3->text(), "租金");
  EXPECT_EQ(income->BillFrame->Edit4->text(), "500.00");
  EXPECT_EQ(income->BillFrame->DateTimePicker2->date(), QDate(2024, 2, 1));
  EXPECT_EQ(income->BillFrame->DateTimePicker1->date(), QDate(2024, 3, 5));
  EXPECT_NE(income->BillFrame->Edit1->text(), "SR-001");
}

// The texts a query grid shows under the columns of `fields`: its data rows, then its footer.
QVector<QStringList> ShownTexts(const plat::ui::DataGrid& grid, const QStringList& fields) {
  const plat::exporter::DisplayedRows shown = grid.Snapshot(plat::ui::RowScope::All);
  QVector<QStringList> rows;
  for (const plat::exporter::ExportRow& row : shown.rows) {
    QStringList texts;
    for (const QString& field : fields) {
      int at = -1;
      for (int c = 0; c < shown.columns.size(); ++c) {
        if (shown.columns[c].field == field) at = c;
      }
      texts << (at >= 0 ? row.cells[at].text : QStringLiteral("<no column>"));
    }
    rows << texts;
  }
  return rows;
}

TEST_F(BillWindowTest, QueryGridShowsAmountsInTheSettingsFormatAndTheirTotal) {
  Exec(
      {"insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt,billstate) values"
       "(11,0,'SR-011','2024-03-05','2024-03-05',1234.5,0),"
       "(12,0,'SR-012','2024-03-05','2024-03-05',100200300.05,0),"
       "(13,0,'SR-013','2024-03-05','2024-03-05',350.5,0)"});
  ui::SetDisplaySettingsSource([] {
    ui::DisplaySettings values;
    values.amountDecimals = settings::AmountDecimals;
    values.amountThousandsSep = settings::AmountThousandsSep;
    return values;
  });
  struct Case {
    int decimals;
    int separators;
    QStringList amounts;  // SR-013, SR-012, SR-011, SR-001 (newest first)
    QString total;
  };
  const Case cases[] = {
      {2, 1, {"350.50", "100,200,300.05", "1,234.50", "500.00"}, "100,202,385.05"},
      {3, 0, {"350.500", "100200300.050", "1234.500", "500.000"}, "100202385.050"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total.toStdString());
    settings::AmountDecimals = c.decimals;
    settings::AmountThousandsSep = c.separators;
    shell::QueryWindowType = 0;
    auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
    QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
    query->show();
    ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));
    // The first layout column (状态) carries the label, 收入金额 its sum.
    const QVector<QStringList> shown = ShownTexts(*query->cxGrid1, {"billstate", "t_amt"});
    ASSERT_EQ(shown.size(), 5) << "four bills and the footer";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown[i][1], c.amounts[i]);
    EXPECT_EQ(shown[4], (QStringList{"合计", c.total}));
    query->close();
  }
  ui::SetDisplaySettingsSource({});
}

// 金额小数位数 changed while 收入查询 is open: 刷新 (F5) shows the amounts, and
// their total, in the format now in force.
TEST_F(BillWindowTest, RefreshShowsTheAmountsInTheSettingsNowInForce) {
  ui::SetDisplaySettingsSource([] {
    ui::DisplaySettings values;
    values.amountDecimals = settings::AmountDecimals;
    values.amountThousandsSep = settings::AmountThousandsSep;
    return values;
  });
  settings::AmountDecimals = 2;
  settings::AmountThousandsSep = 1;
  shell::QueryWindowType = 0;
  auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
  QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
  query->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));
  EXPECT_EQ(ShownTexts(*query->cxGrid1, {"t_amt"}), (QVector<QStringList>{{"500.00"}, {"500.00"}}));

  settings::AmountDecimals = 3;
  loaded.clear();
  query->Refresh1->trigger();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));
  EXPECT_EQ(ShownTexts(*query->cxGrid1, {"t_amt"}), (QVector<QStringList>{{"500.000"}, {"500.000"}}));
  query->close();
  settings::AmountDecimals = 2;
  ui::SetDisplaySettingsSource({});
}

TEST_F(BillWindowTest, QueryCountsFollowDeletesAndVoidsThatMoveRowsOut) {
  const std::unique_ptr<ThreeBillQuery> opened = OpenThreeBillQuery();
  ASSERT_TRUE(opened->shown);
  bills::TFrm_SS_SaleQuery1* query = opened->window.get();
  QSignalSpy& loaded = opened->loaded;
  QSignalSpy& finished = opened->finished;
  auto codes = [&] {
    QStringList list;
    for (int r = 0; r < query->FDM_Master1.RecordCount(); ++r)
      list << query->FDM_Master1.Value(r, query->FDM_Master1.FieldIndex("billcode")).toString();
    return list;
  };
  auto panels = [&] {
    QStringList texts;
    for (QLabel* panel : query->StatusPanels) texts << panel->text();
    return texts.join(' ');
  };
  auto run = [&](int operation, const char* question) {
    Prompts().ExpectQuestion(question, plat::ui::Answer::Yes);
    const int before = finished.count();
    query->StateCommand(operation);
    ASSERT_TRUE(WaitFor([&] { return finished.count() > before && query->ActiveWorkers() == 0; }));
  };
  EXPECT_EQ(codes(), (QStringList{"SR-013", "SR-012", "SR-011"}));
  EXPECT_EQ(panels(), "总记录：4 总页数：2 当前页：1");

  // One of four bills deleted: three left, on one page, all of them shown.
  query->cxGrid1->DataController().SelectRow(0, false);
  run(2, "是否确定删除单据【SR-013】？");
  EXPECT_EQ(codes(), (QStringList{"SR-012", "SR-011", "SR-001"}));
  EXPECT_EQ(panels(), "总记录：3 总页数：1 当前页：1");
  EXPECT_FALSE(query->SpBtNext->isEnabled());

  // Voided under 今日 the bill stays; restored under 已作废 it leaves that list.
  query->cxGrid1->DataController().SelectRow(0, false);
  run(0, "是否确定作废单据【SR-012】？");
  EXPECT_EQ(panels(), "总记录：3 总页数：1 当前页：1");
  const int before = loaded.count();
  query->TreeView1->setCurrentItem(query->TreeView1->topLevelItem(0)->child(8));
  query->TreeView1Click();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > before && query->ActiveWorkers() == 0; }));
  EXPECT_EQ(codes(), (QStringList{"SR-012", "SR-002"}));
  EXPECT_EQ(panels(), "总记录：2 总页数：1 当前页：1");
  query->cxGrid1->DataController().SelectRow(0, false);
  run(1, "是否确定反作废单据【SR-012】？");
  EXPECT_EQ(codes(), (QStringList{"SR-002"}));
  EXPECT_EQ(panels(), "总记录：1 总页数：1 当前页：1");
  EXPECT_EQ(Rows("select billstate from ss_sale where saleid=12"), QStringList{"0"});
}

// The footer adds the rows the grid holds: over one page of a longer list it
// says 本页合计 beside 总记录, over the whole list (全部, or a list that fits
// one page once a bill is deleted) 合计.
TEST_F(BillWindowTest, FooterSaysWhetherItAddsAPageOrTheList) {
  const std::unique_ptr<ThreeBillQuery> opened = OpenThreeBillQuery();
  ASSERT_TRUE(opened->shown);
  bills::TFrm_SS_SaleQuery1* query = opened->window.get();
  QSignalSpy& loaded = opened->loaded;
  QSignalSpy& finished = opened->finished;
  const auto labels = [&] {
    QStringList texts;
    const plat::ui::GroupingProxy& proxy = *query->cxGrid1->Proxy();
    for (int c = 1; c <= proxy.ShownColumns().size(); ++c)
      if (proxy.FooterText(c).contains(QStringLiteral("合计"))) texts << proxy.FooterText(c);
    return texts;
  };
  const auto load = [&](const std::function<void()>& click) {
    const int before = loaded.count();
    click();
    return WaitFor([&] { return loaded.count() > before && query->ActiveWorkers() == 0; });
  };
  EXPECT_EQ(labels(), QStringList{"本页合计"});
  ASSERT_TRUE(load([&] { query->SpBtNext->click(); }));
  EXPECT_EQ(labels(), QStringList{"本页合计"});
  ASSERT_TRUE(load([&] { query->SpBtAll->click(); }));
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 4);
  EXPECT_EQ(labels(), QStringList{"合计"});
  ASSERT_TRUE(load([&] { query->SpBtFirstClick(); }));
  EXPECT_EQ(labels(), QStringList{"本页合计"});
  query->cxGrid1->DataController().SelectRow(0, false);
  const QString code = query->FDM_Master1
                           .Value(query->cxGrid1->DataController().RowRecordIndex(0),
                                  query->FDM_Master1.FieldIndex(QStringLiteral("billcode")))
                           .toString();
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除单据【") + code + QStringLiteral("】？"),
                           plat::ui::Answer::Yes);
  query->StateCommand(2);
  ASSERT_TRUE(WaitFor([&] { return finished.count() > 0 && query->ActiveWorkers() == 0; }));
  EXPECT_EQ(labels(), QStringList{"合计"});
}

TEST_F(BillWindowTest, ARowReadAgainKeepsCentsThePageHadNoneOf) {
  // The page's invoice amounts are all a whole 0 when it is loaded; the bill
  // then gets an invoice of 350.50 and is voided, which reads its row again.
  Exec(
      {"insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,t_amt,yj_amt,wj_amt,"
       "billstate) values(5,0,'KP-005','2024-03-05','2024-03-05',350.5,0,350.5,0)"});
  shell::QueryWindowType = 0;
  auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
  QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
  QSignalSpy finished(query.get(), &bills::DocumentQueryWindow::OperationFinished);
  query->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));
  ASSERT_EQ(query->FDM_Master1.RecordCount(), 1);
  Exec({"update ss_sale set invoicebillid=5 where saleid=1"});
  query->cxGrid1->DataController().SelectRow(0, false);
  Prompts().ExpectQuestion("是否确定作废单据【SR-001】？", plat::ui::Answer::Yes);
  query->StateCommand(0);
  ASSERT_TRUE(WaitFor([&] { return finished.count() > 0 && query->ActiveWorkers() == 0; }));
  query->FDM_Master1.First();
  EXPECT_EQ(query->FDM_Master1.FieldByName("billstate").AsInteger(), 2);
  EXPECT_EQ(query->FDM_Master1.FieldByName("by_fp_t_amt").AsFloat(), 350.5);
  const QVector<QStringList> shown = ShownTexts(*query->cxGrid1, {"billcode", "by_fp_t_amt"});
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown[0], (QStringList{"SR-001", "350.50"}));
}

TEST_F(BillWindowTest, PrintStylesAndThePrintedBillQuestionAreReadOnAWorker) {
  Exec({"delete from pr_printcfg",
        "insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag,defaultstyle) values"
        "(7,'收入单样式B','收入单','ss_sale_f7.fr3',2,0,1),(8,'收入单样式A','收入单','ss_sale_f8.fr3',1,0,0),"
        "(9,'支出单样式','支出单','ss_sale_f9.fr3',1,1,0)",
        "update ss_sale set printqty=1 where saleid=1"});
  // A new bill offers the styles of its kind, the default first.
  auto add = OpenAdd(0);
  QComboBox* box = add->BillFrame->BoxPrintStyle;
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "收入单样式A");
  EXPECT_EQ(box->currentData().toInt(), 8);
  add->close();

  shell::QueryWindowType = 0;
  auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
  QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
  query->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));

  // The print menu is built once the styles are back from the worker (the
  // button is enabled here as a bill printer would enable it).
  query->SpeedButton19->setEnabled(true);
  query->SpeedButton19->click();
  EXPECT_EQ(query->PM_Print, nullptr) << "read on the GUI thread";
  ASSERT_TRUE(WaitFor([&] { return query->PM_Print != nullptr && query->ActiveWorkers() == 0; }));
  QStringList items;
  for (const QAction* action : query->PM_Print->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"收入单样式A", "收入单样式B"}));
  query->PM_Print->close();

  // 修改 of a printed bill asks first; only a yes opens the editor.
  QStringList opened;
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([&opened](QDialog* dialog) {
    opened << dialog->metaObject()->className();
    return 0;
  });
  query->FDM_Master1.First();
  const QString question = "单据已被打印，是否确定再次修改？";
  for (const plat::ui::Answer answer : {plat::ui::Answer::No, plat::ui::Answer::Yes}) {
    Prompts().ExpectQuestion(question, answer);
    query->EditCommand();
    EXPECT_EQ(Prompts().Pending(), 1) << "the print count was read on the GUI thread";
    ASSERT_TRUE(WaitFor([&] { return Prompts().Pending() == 0 && query->ActiveWorkers() == 0; }));
    QTest::qWait(20);
  }
  EXPECT_EQ(opened, QStringList{"bills::TFrm_AA_ModalEdit1"});
  // A bill never printed opens without the question.
  Exec({"update ss_sale set printqty=0 where saleid=1"});
  query->EditCommand();
  EXPECT_TRUE(WaitFor([&] { return opened.size() == 2; }));
  plat::ui::SetModalDriver(previous);
}

TEST_F(BillWindowTest, QueryListsSearchesAndVoids) {
  shell::QueryWindowType = 0;
  auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
  QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
  query->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0; }));
  EXPECT_EQ(query->windowTitle(), "收入查询");
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 1) << "today's income bills by booking date";
  EXPECT_EQ(query->StatusPanels[0]->text(), "总记录：1");
  EXPECT_FALSE(query->SpBtFirst->isEnabled());
  EXPECT_FALSE(query->SpeedButton19->isEnabled()) << "no bill printer in this build";
  bool stateColumn = false;
  for (const auto& column : query->cxGrid1->Columns()) stateColumn |= column.field == "billstate";
  EXPECT_TRUE(stateColumn);

  query->TreeView1->setCurrentItem(query->TreeView1->topLevelItem(0));
  query->TreeView1Click();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 1; }));
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 2);
  ShotBillWindow(query.get(), "query_list");

  query->ComboBox1->setCurrentIndex(1);
  query->Edit1->setText("SR-002");
  query->SpeedButton3Click();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 2; }));
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 1);

  // Void the listed (already void) bill: the report names its row.
  query->cxGrid1->DataController().SelectRow(0, false);
  QSignalSpy finished(query.get(), &bills::DocumentQueryWindow::OperationFinished);
  Prompts().ExpectQuestion("是否确定作废单据【SR-002】？", plat::ui::Answer::Yes);
  Prompts().ExpectInfoText("序号1：单据状态已改变或已删除！\r\n");
  query->StateCommand(0);
  ASSERT_TRUE(WaitFor([&] { return finished.count() > 0; }));

  // Unvoid it: the row is read again in place.
  Prompts().ExpectQuestion("是否确定反作废单据【SR-002】？", plat::ui::Answer::Yes);
  query->StateCommand(1);
  ASSERT_TRUE(WaitFor([&] { return finished.count() > 1 && query->ActiveWorkers() == 0; }));
  EXPECT_EQ(Rows("select billstate from ss_sale where saleid=2"), QStringList{"0"});
  query->FDM_Master1.First();
  EXPECT_EQ(query->FDM_Master1.FieldByName("billstate").AsInteger(), 0);

  // Without the right the refusal names the window and the operation.
  core::CurrentRightLevel = core::kRightLevelOther;
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "收入查询中添加【删除】权限！");
  query->StateCommand(2);
}

// A page of more rows than the grid shows brings the vertical scroll bar:
// at the width a 1024x700 screen leaves the list, the amount still shows
// whole beside it ("43.70", not "43.7" with the cent under the bar), in both
// lists.
TEST_F(BillWindowTest, AmountShowsWholeBesideTheScrollBarOnASmallScreen) {
  QStringList values;
  for (int i = 0; i < 40; ++i) {
    values << QStringLiteral("(%1,%2,'ZC-%1','2024-03-05','2024-03-05',43.7,0)").arg(100 + i).arg(i % 2);
  }
  Exec({"insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt,billstate) values " +
        values.join(',')});
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    shell::QueryWindowType = kind;
    auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
    QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
    query->resize(1010, 480);
    query->show();
    ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));
    QApplication::processEvents();
    const plat::ui::DataGrid& grid = *query->cxGrid1;
    ASSERT_TRUE(grid.MainView()->verticalScrollBar()->isVisible());
    const int column = grid.Proxy()->ProxyColumnOfField(QStringLiteral("t_amt"));
    ASSERT_GT(column, 0);
    const QHeaderView* header = grid.MainView()->header();
    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
              grid.MainView()->viewport()->width());
    if (!qEnvironmentVariableIsEmpty("BILL_SCREENSHOTS"))
      query->grab().save(qEnvironmentVariable("BILL_SCREENSHOTS") +
                         QStringLiteral("/query_%1.png").arg(kind));
  }
}

}  // namespace
}  // namespace billtest
