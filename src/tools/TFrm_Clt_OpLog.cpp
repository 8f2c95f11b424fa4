/*
 * Shows the log rows of one document in a grid that is filled by a worker. The first show event
 * sizes the window and starts the load, so BillId and LogKind must be set before the window is
 * shown. The query fills FDM_Master1, which the grid displays, and leaves its outcome in m_counts
 * for the failure report.
 */
#include "tools/TFrm_Clt_OpLog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "tools/LogQueries.h"
#include "tools/LogWindowParts.h"
#include "ui/common/GridExport.h"
#include "ui/common/ListLoad.h"

namespace tools {

TFrm_Clt_OpLog::TFrm_Clt_OpLog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("操作日志"));
  setObjectName(QStringLiteral("TFrm_Clt_OpLog"));
  setMinimumSize(835, 500);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("Panel1"));
  bar->setFixedHeight(60);
  SpBtAdd = MakeToolButton(bar, QStringLiteral("SpBtAdd"), QStringLiteral("导出"));
  SpBtClose = MakeToolButton(bar, QStringLiteral("SpBtClose"), QStringLiteral("退出"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 12, 6, 12);
  barLayout->addWidget(SpBtAdd);
  barLayout->addStretch();
  barLayout->addWidget(SpBtClose);

  cxGrid1 = MakeLogGrid(this, &FDM_Master1, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(cxGrid1, 1);

  connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_Clt_OpLog::SpBtAddClick);
  connect(SpBtClose, &QPushButton::clicked, this, &QDialog::close);
}

// Members are destroyed before QWidget deletes its children, so a grid left to Qt would outlive
// FDM_Master1, the table it shows.
TFrm_Clt_OpLog::~TFrm_Clt_OpLog() { delete cxGrid1; }

void TFrm_Clt_OpLog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    // Three quarters of the work area, but not below the minimum size: 1920 x 1040 gives 1440 x
    // 780, while 1024 x 768 gives 835 x 576 because 768 is too narrow.
    resize(std::max(835, area.width() / 4 * 3), std::max(500, area.height() / 4 * 3));
    move(area.center() - rect().center());
  }
  StartLoadList();
}

void TFrm_Clt_OpLog::StartLoadList() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_OpLog::LoadListThread).Start();
}

void TFrm_Clt_OpLog::LoadListThread(plat::ui::HandBack& back) {
  ui::RunListLoadBody(
      back, this, cxGrid1, [this](plat::ui::HandBack&) { QueryList(); }, core::WaitTextLoading,
      plat::ui::GridAfterHide::SelectFirstRow);
  // A failed query is reported rather than shown as a document without log rows.
  if (!m_counts.loaded) back.Post([counts = m_counts] { ReportLoadFailure(counts); });
  // Set after a failed query too: it says that the load has ended, not that rows arrived. It is
  // atomic because the worker writes it while other code may poll Loaded().
  m_loaded = true;
}

void TFrm_Clt_OpLog::QueryList() { m_counts = QueryDocumentLog(&FDM_Master1, BillId, LogKind); }

void TFrm_Clt_OpLog::SpBtAddClick() { ui::ExportGridToFile(this, cxGrid1, std::nullopt); }

}  // namespace tools

#include "moc_TFrm_Clt_OpLog.cpp"
