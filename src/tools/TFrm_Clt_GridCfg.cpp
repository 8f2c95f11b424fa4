/*
 * Shows the column settings of one grid in an editable table and loads, saves or resets them on a
 * worker thread. A job claims m_busy through TryBegin on the GUI thread, starts its worker, and
 * gives the flag back through EndWork as the worker's last step. Workers touch the widgets through
 * synchronised steps: wait overlay on, the work, overlay off, then the result. Rows cross between
 * threads in their own tables, m_loaded towards the screen and m_saveRows towards the save. After
 * a successful save or reset the same worker loads again, so the table shows what is now in force.
 */
#include "tools/TFrm_Clt_GridCfg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/DeleteWithReferenceCheck.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "tools/GridLayoutSave.h"
#include "tools/SettingsGridLook.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/OverlaySteps.h"

namespace tools {
namespace {

const QSize kButtonSize(120, 36);

const QString kCaption = QStringLiteral("表格列配置");
const QString kRestoreQuestion = QStringLiteral("是否确定恢复默认列配置？");
const QString kRestoring = QStringLiteral("正在恢复默认列配置，请稍候......");
const QString kSaved = QStringLiteral("保存成功！");
const QString kWholeNumbersOnly = QStringLiteral("自定义列宽和自定义顺序只能输入整数！");

using Overlay = plat::ui::TMySyncProcedure2<bool, QString>;
using Box = plat::ui::TMySyncProcedure1<QString>;

}  // namespace

TFrm_Clt_GridCfg::TFrm_Clt_GridCfg(QWidget* owner) : GuardedDialog(owner) {
  setObjectName(QStringLiteral("Frm_Clt_GridCfg"));
  setWindowTitle(kCaption);
  setModal(true);
  setMinimumSize(835, 500);

  cxGrid1 = new plat::ui::DataGrid(this);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  PrepareSettingsGrid(*cxGrid1);
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("d_colcaption"), QStringLiteral("系统列名"), 120, true));
  cxGrid1->AddColumn(
      SettingsColumn(QStringLiteral("m_colcaption"), QStringLiteral("自定义列名"), 120, false));
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("m_colwidth"), QStringLiteral("自定义列宽"), 90, false));
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("m_colno"), QStringLiteral("自定义顺序"), 90, false));
  cxGrid1->AddColumn(SettingsColumn(QStringLiteral("m_showflag"), QStringLiteral("显示列"), 70, false,
                                    plat::ui::ColumnEditorKind::CheckBox));
  cxGrid1->CustomDrawCell = [](const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
    StyleSettingsCell(cell.field, QStringLiteral("d_colcaption"), {}, style);
  };
  // The grid works on this member directly, so edits land in it and the save reads them from
  // there.
  cxGrid1->SetDataSet(&FDM_Master1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // 140 is the 120 pixel button width plus the 10 pixel margins on both sides.
  Panel1->setFixedWidth(140);
  SpeedButton7 =
      DialogButton(Panel1, QStringLiteral("SpeedButton7"), QStringLiteral("恢复默认列配置"), kButtonSize);
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(114);
  BitBtn1 = DialogButton(Panel2, QStringLiteral("BitBtn1"), QStringLiteral("保存(&S)"), kButtonSize);
  BitBtn3 = DialogButton(Panel2, QStringLiteral("BitBtn3"), QStringLiteral("退出(&C)"), kButtonSize);

  auto* buttons = new QVBoxLayout(Panel2);
  buttons->setContentsMargins(0, 10, 0, 10);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn3);
  auto* side = new QVBoxLayout(Panel1);
  side->setContentsMargins(10, 3, 10, 3);
  side->addWidget(SpeedButton7);
  side->addStretch(1);
  side->addWidget(Panel2);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(cxGrid1, 1);
  layout->addWidget(Panel1);

  // Only the width and the order refuse a value: they hold whole numbers.
  connect(cxGrid1, &plat::ui::DataGrid::editFailed, this, [] { plat::ui::Prompt::Info(kWholeNumbersOnly); });
  connect(SpeedButton7, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::SpeedButton7Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::BitBtn1Click);
  // close() sends the exit button through the same close event as the window's close box, so both
  // meet the same check while a job runs.
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::close);
  resize(839, 425);
}

// Members are destroyed before the QObject base deletes child widgets. Without this the grid would
// outlive FDM_Master1 and still point at it.
TFrm_Clt_GridCfg::~TFrm_Clt_GridCfg() { cxGrid1->SetDataSet(nullptr); }

// Qt sends a show event each time the dialog appears; m_shown limits the sizing and the first load
// to the first one.
void TFrm_Clt_GridCfg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_Clt_GridCfg::FormShow() {
  SizeToWorkArea(this);
  StartLoadGridLayout();
}

// Claims the dialog for one job, or returns false and changes nothing. The flag is a plain bool
// with no lock, so it must be set and cleared on the GUI thread alone.
bool TFrm_Clt_GridCfg::TryBegin() {
  if (m_busy) return false;
  m_busy = true;
  return true;
}

void TFrm_Clt_GridCfg::EndWork() { m_busy = false; }

// ---- load ---------------------------------------------------------------------------------

void TFrm_Clt_GridCfg::StartLoadGridLayout() {
  // A request made while another job runs is dropped, not queued.
  if (!TryBegin()) return;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_GridCfg::LoadGridLayoutThread).Start();
}

// The flag is released here and not in LoadBody, because save and restore call LoadBody while they
// still hold it for their own job.
void TFrm_Clt_GridCfg::LoadGridLayoutThread() {
  LoadBody();
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_GridCfg::EndWork).Sync();
}

// The load's steps; the restore and the save run them again on their own worker.
void TFrm_Clt_GridCfg::LoadBody() {
  Overlay(this, &TFrm_Clt_GridCfg::ShowWaitOverlay, true, core::WaitTextLoading).Sync();
  try {
    // Fills the worker's own table, so the rows on screen stay untouched until ShowGridLayout
    // takes the new ones over. If the read throws, rows, title and load count all keep their old
    // values, and the overlay is still removed below.
    m_loadedKind = ui::LoadGridLayoutForEdit(GridName, &m_loaded);
    plat::ui::TMySyncProcedure(this, &TFrm_Clt_GridCfg::ShowGridLayout).Sync();
  } catch (const plat::ui::StepDropped&) {
    // Passed on ahead of the general handler, so that a dropped step ends the worker's run instead
    // of counting as a failed read.
    throw;
  } catch (const std::exception&) {
    // The factory layout could not be read: the rows shown before stay.
  }
  Overlay(this, &TFrm_Clt_GridCfg::ShowWaitOverlay, false, QString()).Sync();
}

void TFrm_Clt_GridCfg::ShowGridLayout() {
  // The rows are moved out of m_loaded, which the next load fills again. The title then names
  // their source, for example 表格列配置(当前：默认配置).
  FDM_Master1.TakeData(std::move(m_loaded));
  LayoutKind = m_loadedKind;
  setWindowTitle(kCaption + QStringLiteral("(当前：") + LayoutKind + QLatin1Char(')'));
  ++m_loads;
}

void TFrm_Clt_GridCfg::ShowWaitOverlay(bool show, QString text) {
  ui::ShowWaitOverlayForGrid(this, cxGrid1, show, text, plat::ui::GridAfterHide::SelectFirstRow);
}

void TFrm_Clt_GridCfg::ShowInfoBox(QString text) { plat::ui::Prompt::Info(text); }

// ---- restore ------------------------------------------------------------------------------

void TFrm_Clt_GridCfg::SpeedButton7Click() {
  // Tested before the question so that a busy dialog asks nothing. TryBegin tests again
  // afterwards, since events can still arrive while the question is open.
  if (m_busy) return;
  if (plat::ui::Prompt::Question(kRestoreQuestion) != plat::ui::Answer::Yes) return;
  StartRestoreDefaultLayout();
}

void TFrm_Clt_GridCfg::StartRestoreDefaultLayout() {
  if (!TryBegin()) return;
  cxGrid1->PostEdit();
  // The opener rebuilds its columns whatever the outcome of the delete.
  LayoutChanged = 1;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_GridCfg::RestoreDefaultLayoutThread).Start();
}

void TFrm_Clt_GridCfg::RestoreDefaultLayoutThread() {
  Overlay(this, &TFrm_Clt_GridCfg::ShowWaitOverlay, true, kRestoring).Sync();
  // Deletes this operator's rows for this grid only; for staff 7 and grid G1 the condition is
  // staffid=7 and gridname='G1'. An empty result means success, otherwise it is the text shown to
  // the user and the table keeps its rows.
  const QString result = core::DeleteWithReferenceCheck(
      QStringLiteral("aa_stafflvcfg"),
      QStringLiteral(" staffid=") + QString::number(core::CurrentStaffId.load()) +
          QStringLiteral(" and gridname='") + core::QuoteSqlText(GridName) + QLatin1Char('\''));
  Overlay(this, &TFrm_Clt_GridCfg::ShowWaitOverlay, false, QString()).Sync();
  if (result.isEmpty()) {
    LoadBody();
  } else {
    Box(this, &TFrm_Clt_GridCfg::ShowInfoBox, result).Sync();
  }
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_GridCfg::EndWork).Sync();
}

// ---- save ---------------------------------------------------------------------------------

void TFrm_Clt_GridCfg::BitBtn1Click() { StartSaveGridLayout(); }

void TFrm_Clt_GridCfg::StartSaveGridLayout() {
  // Only a test at this point: the flag is claimed after the caption check, so the early return
  // there has nothing to release.
  if (m_busy) return;
  // Writes a cell still being edited into the table first, so that the caption check and the copy
  // below both include it.
  cxGrid1->PostEdit();
  // The editors read their labels by caption and take the first match: a
  // caption given to two columns would label the second field wrongly.
  const QString duplicate = DuplicateCaptionText(FDM_Master1);
  if (!duplicate.isEmpty()) {
    plat::ui::Prompt::Info(duplicate);
    return;
  }
  if (!TryBegin()) return;
  if (FDM_Master1.Active()) {
    // The worker saves this copy, never the table the grid is bound to. With no active table the
    // copy is closed, so that rows from an earlier save are not stored again.
    m_saveRows.AssignData(FDM_Master1);
  } else {
    m_saveRows.Close();
  }
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_GridCfg::SaveGridLayoutThread).Start();
}

void TFrm_Clt_GridCfg::SaveGridLayoutThread() {
  Overlay(this, &TFrm_Clt_GridCfg::ShowWaitOverlay, true, core::WaitTextSaving).Sync();
  const QString result = SaveGridLayout(m_saveRows, GridName, core::CurrentStaffId.load());
  Overlay(this, &TFrm_Clt_GridCfg::ShowWaitOverlay, false, QString()).Sync();
  if (!result.isEmpty()) {
    Box(this, &TFrm_Clt_GridCfg::ShowInfoBox, result).Sync();
  } else {
    // Set only once the save has succeeded and before the reload, so the opener still learns of
    // the change if that reload fails.
    LayoutChanged = 1;
    Box(this, &TFrm_Clt_GridCfg::ShowInfoBox, kSaved).Sync();
    LoadBody();
  }
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_GridCfg::EndWork).Sync();
}

}  // namespace tools

#include "moc_TFrm_Clt_GridCfg.cpp"
