/*
 * Loads two settings tables on two parallel workers, lets the operator edit them in grids, and
 * saves both through a third worker run. Each load fills a private table first, and a GUI step
 * then moves the rows into the table bound to the grid, so the workers do not write to a table on
 * display. m_running counts the workers' open jobs; while it is above zero, saving is refused and
 * HoldsOpen keeps the dialog open. A save travels as one request built from both tables before its
 * worker starts.
 */
#include "tools/TFrm_Clt_SysCfg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/base/Clock.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "tools/SettingsComboDelegate.h"
#include "tools/SettingsGridLook.h"
#include "tools/SettingsRowChecks.h"
#include "tools/SystemSettingsSave.h"

namespace tools {
namespace {

const QSize kSysCfgButtonSize(90, 36);

using plat::ui::ColumnEditorKind;

plat::ui::DataGrid* MakeGrid(QWidget* page, const QString& name) {
  auto* grid = new plat::ui::DataGrid(page);
  grid->setObjectName(name);
  PrepareSettingsGrid(*grid);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);
  return grid;
}

}  // namespace

TFrm_Clt_SysCfg::TFrm_Clt_SysCfg(QWidget* owner) : GuardedDialog(owner) {
  setObjectName(QStringLiteral("Frm_Clt_SysCfg"));
  setWindowTitle(QStringLiteral("系统设置"));
  setModal(true);
  setMinimumSize(835, 500);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet1, QStringLiteral("功能设置"));
  PageControl1->addTab(TabSheet2, QStringLiteral("编号设置"));

  cxGrid1 = MakeGrid(TabSheet1, QStringLiteral("cxGrid1"));
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("name"), QStringLiteral("功能名称"), 300, true));
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("cfgvalues"), QStringLiteral("值"), 200, false));
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("remark"), QStringLiteral("说明"), 400, true));
  cxGrid1->CustomDrawCell = [](const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
    StyleSettingsCell(cell.field, QStringLiteral("name"), {QStringLiteral("remark")}, style);
  };

  cxGrid2 = MakeGrid(TabSheet2, QStringLiteral("cxGrid2"));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("billtype"), QStringLiteral("单据类型"), 100, true));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("billmark"), QStringLiteral("单据单号"), 100, false));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("codetype"), QStringLiteral("编号方式"), 120, false,
                                    ColumnEditorKind::Combo));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("separator"), QStringLiteral("分隔符"), 90, false,
                                    ColumnEditorKind::Combo));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("startno"), QStringLiteral("起始编号"), 140, false,
                                    ColumnEditorKind::Combo));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("dateseparator"), QStringLiteral("日期包含分隔符"), 100,
                                    false, ColumnEditorKind::CheckBox));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("notype"), QStringLiteral("当日日期连续流水"), 120, false,
                                    ColumnEditorKind::CheckBox));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("departmentlimit"), QStringLiteral("按部门生成编号"), 100,
                                    false, ColumnEditorKind::CheckBox));
  cxGrid2->AddColumn(SettingsColumn(QStringLiteral("example"), QStringLiteral("示例"), 200, true));
  cxGrid2->CustomDrawCell = [](const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
    StyleSettingsCell(cell.field, QStringLiteral("billtype"), {QStringLiteral("example")}, style);
  };
  // Supplies the choice lists for the three combo columns, keyed by field name. A view does not
  // own its delegate, so the grid is passed as the parent that deletes it.
  cxGrid2->MainView()->setItemDelegate(
      new SettingsComboDelegate(cxGrid2, {{QStringLiteral("codetype"), kCodeTypes},
                                          {QStringLiteral("separator"), kSeparators},
                                          {QStringLiteral("startno"), kStartNumbers}}));

  // These checks run before an edited row is posted. The numbering check reads the date at each
  // post rather than once here, so a dialog left open past midnight checks against the new day.
  FDM_Master1.BeforePost = [](plat::db::MemTable& row) { CheckSettingRow(row); };
  FDM_Master2.BeforePost = [](plat::db::MemTable& row) { CheckNumberingRow(row, plat::Clock::Now().date()); };
  // Bound once, while the tables are still empty; the loads replace the contents of these same
  // tables, so the binding stays in place.
  cxGrid1->SetDataSet(&FDM_Master1);
  cxGrid2->SetDataSet(&FDM_Master2);
  // A refused value: the row keeps its old value and the operator is told why.
  connect(cxGrid1, &plat::ui::DataGrid::editFailed, this,
          [](const QString& message) { plat::ui::Prompt::Info(message); });

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(60);
  AID_Tree = new plat::ui::ActivityIndicator(Panel1);
  AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
  AID_Tree->setVisible(false);
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  BitBtn4 = DialogButton(Panel2, QStringLiteral("BitBtn4"), QStringLiteral("保存(&S)"), kSysCfgButtonSize);
  BitBtn1 = DialogButton(Panel2, QStringLiteral("BitBtn1"), QStringLiteral("退出(&C)"), kSysCfgButtonSize);
  auto* buttons = new QHBoxLayout(Panel2);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(BitBtn4);
  buttons->addWidget(BitBtn1);
  auto* bottom = new QHBoxLayout(Panel1);
  bottom->setContentsMargins(12, 6, 12, 6);
  bottom->addWidget(AID_Tree);
  bottom->addStretch(1);
  bottom->addWidget(Panel2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(Panel1);

  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_SysCfg::StartSaveSettings);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
  resize(1026, 536);
}

// The tables are members and are destroyed before QWidget deletes the child grids, so the grids
// must let go of them first.
TFrm_Clt_SysCfg::~TFrm_Clt_SysCfg() {
  cxGrid1->SetDataSet(nullptr);
  cxGrid2->SetDataSet(nullptr);
}

void TFrm_Clt_SysCfg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A repeated show event would otherwise start both loads again and replace edits that are not
  // yet saved.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_Clt_SysCfg::FormShow() {
  SizeToWorkArea(this);
  // The two loads may finish in either order. m_running goes from 0 to 2 here and is back at 0
  // only after both have reached EndLoad.
  Start(&TFrm_Clt_SysCfg::LoadSettingsThread);
  Start(&TFrm_Clt_SysCfg::LoadNumberingThread);
}

// Counts the job before its worker exists, so there is no moment when a started job is not yet
// counted. Each call needs exactly one matching decrement, made by EndLoad or EndSave.
void TFrm_Clt_SysCfg::Start(void (TFrm_Clt_SysCfg::*body)()) {
  ++m_running;
  plat::ui::TMyAnonymousProcedure(this, body).Start();
}

// ---- loads --------------------------------------------------------------------------------

void TFrm_Clt_SysCfg::LoadSettingsThread() {
  using Overlay = plat::ui::TMySyncProcedure2<bool, QString>;
  Overlay(this, &TFrm_Clt_SysCfg::ShowSettingsWaitOverlay, true, core::WaitTextLoading).Sync();
  // Fills m_settings, which no grid is bound to, so the slow query can run off the GUI thread.
  core::OpenQueryToMemTable(&m_settings, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                            QStringLiteral("remark asc,cfgkey asc"), QStringLiteral("accountsetid"),
                            QStringLiteral("typeflag=0"));
  // The rows go in while the overlay still covers the window and the grids are held, so they
  // appear in one go when it is lifted. EndLoad comes last, which keeps the dialog from closing
  // between these steps.
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_SysCfg::ShowSettings).Sync();
  Overlay(this, &TFrm_Clt_SysCfg::ShowSettingsWaitOverlay, false, QString()).Sync();
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_SysCfg::EndLoad).Sync();
}

// Follows the same order as the settings load, but shows the small indicator in the bottom bar
// instead of the overlay, which the other worker uses at the same time.
void TFrm_Clt_SysCfg::LoadNumberingThread() {
  plat::ui::TMySyncProcedure1<bool>(this, &TFrm_Clt_SysCfg::ShowNumberingBusy, true).Sync();
  core::OpenQueryToMemTable(&m_numbering, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                            QStringLiteral("billconfigid asc"), QStringLiteral("billconfigid"), QString());
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_SysCfg::ShowNumbering).Sync();
  plat::ui::TMySyncProcedure1<bool>(this, &TFrm_Clt_SysCfg::ShowNumberingBusy, false).Sync();
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_SysCfg::EndLoad).Sync();
}

void TFrm_Clt_SysCfg::ShowSettings() {
  // Moves the loaded rows over on the GUI thread. m_settings is only a carrier and is not read
  // again afterwards.
  FDM_Master1.TakeData(std::move(m_settings));
  cxGrid1->ClearSorting();
}

void TFrm_Clt_SysCfg::ShowNumbering() {
  FDM_Master2.TakeData(std::move(m_numbering));
  // Drops any column sorting, so the rows follow the order of the query, by billconfigid.
  cxGrid2->ClearSorting();
}

// Holds both grids for as long as the overlay is up, so every show call needs its hide call.
// During opening cxGrid2 is also held by ShowNumberingBusy: two begins are met by two ends,
// whichever load finishes first.
void TFrm_Clt_SysCfg::ShowSettingsWaitOverlay(bool show, QString text) {
  plat::ui::ShowWaitOverlay(this, show, text);
  if (show) {
    cxGrid1->BeginUpdate();
    cxGrid2->BeginUpdate();
  } else {
    cxGrid1->EndUpdate();
    cxGrid2->EndUpdate();
  }
}

void TFrm_Clt_SysCfg::ShowNumberingBusy(bool busy) {
  AID_Tree->setVisible(busy);
  if (busy) {
    cxGrid2->BeginUpdate();
  } else {
    cxGrid2->EndUpdate();
  }
  AID_Tree->SetAnimate(busy);
}

// After a normal opening m_running is 0 and m_loads is 2.
void TFrm_Clt_SysCfg::EndLoad() {
  --m_running;
  ++m_loads;
}

// ---- save ---------------------------------------------------------------------------------

void TFrm_Clt_SysCfg::StartSaveSettings() {
  // Covers a running load as well as a running save: a request built too early would miss rows
  // that are still on their way.
  if (m_running > 0) return;
  // Moves a value still being typed from its cell into the row, which also runs the row checks.
  // Without this the last edit would be absent from the request.
  cxGrid1->PostEdit();
  cxGrid2->PostEdit();
  // A value still waiting in its cell was refused (and reported): nothing is saved.
  for (plat::db::MemTable* table : {&FDM_Master1, &FDM_Master2}) {
    // A table that is not open has nothing pending and is passed over. Any state other than Browse
    // after PostEdit means that the row was not accepted; Cancel drops that edit so the table is
    // ready for the next attempt.
    if (table->Active() && table->State() != plat::db::DataSetState::Browse) {
      table->Cancel();
      return;
    }
  }
  // Built here on the GUI thread, so the worker need not read the tables behind the grids. It is
  // kept in a member because the worker uses it after this method has returned.
  m_request = SystemSettingsRequest(&FDM_Master1, &FDM_Master2);
  Start(&TFrm_Clt_SysCfg::SaveSettingsThread);
}

void TFrm_Clt_SysCfg::SaveSettingsThread() {
  using Overlay = plat::ui::TMySyncProcedure2<bool, QString>;
  Overlay(this, &TFrm_Clt_SysCfg::ShowSettingsWaitOverlay, true, core::WaitTextSaving).Sync();
  const QString result = SaveSystemSettings(m_request);
  Overlay(this, &TFrm_Clt_SysCfg::ShowSettingsWaitOverlay, false, QString()).Sync();
  // An empty result means success; otherwise it is the text to show. EndSave runs after the
  // message step, so until then the dialog can be neither closed nor saved again, and the tables
  // keep their edits.
  if (!result.isEmpty()) {
    plat::ui::TMySyncProcedure1<QString>(this, &TFrm_Clt_SysCfg::ShowInfoBox, result).Sync();
    plat::ui::TMySyncProcedure(this, &TFrm_Clt_SysCfg::EndSave).Sync();
    return;
  }
  // Set before the closing step, because the opener reads it as soon as done() has ended the modal
  // run.
  SettingsSaved = 1;
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_SysCfg::CloseFormSync).Sync();
}

void TFrm_Clt_SysCfg::ShowInfoBox(QString text) { plat::ui::Prompt::Info(text); }

// Counts successful and failed saves alike, since CloseFormSync calls it too.
void TFrm_Clt_SysCfg::EndSave() {
  --m_running;
  ++m_saves;
}

// Ends the modal run directly: a close request is refused while the worker,
// which calls this, still runs.
void TFrm_Clt_SysCfg::CloseFormSync() {
  // Must come before done(): it takes this save out of m_running, so HoldsOpen no longer holds the
  // dialog when the modal run ends.
  EndSave();
  FDM_Master1.Close();
  FDM_Master2.Close();
  done(QDialog::Accepted);
}

// ---- closing ------------------------------------------------------------------------------

void TFrm_Clt_SysCfg::Closing() {
  // Unsaved changes are dropped with the tables.
  FDM_Master1.Close();
  FDM_Master2.Close();
}

}  // namespace tools

#include "moc_TFrm_Clt_SysCfg.cpp"
