// The main window's caption and status bar, and the clicks on its panels.
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QTimer>

#include "core/Globals.h"
#include "data/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/os/Shell.h"
#include "platform/ui/MdiHost.h"
#include "settings/SettingsValues.h"
#include "shell/StatusTexts.h"
#include "shell/TFrm_Main.h"

namespace shell {

void TFrm_Main::ShowStartupStatus() {
  // The grid styles take the loaded font sizes here, on the window thread.
  if (data::Clt_DM1 != nullptr) {
    data::Clt_DM1->SetGridFontSizes(settings::GridTitleFontSize, settings::GridDataFontSize);
  }
  setWindowTitle(MainCaption(settings::CustomSoftName));
  StatusPanels[1]->setToolTip(DataFolderPanelText(core::AppBaseDir));
  FitDataFolderPanel();
  StatusPanels[2]->setText(TodayPanelText(plat::Clock::Today()));
  StatusPanels[3]->setText(OperatorPanelText(core::CurrentStaffName, core::CurrentRightLevel));
  StatusPanels[4]->setText(WebsitePanelText(core::WebsiteUrl));
  if (!m_exiting) LockTM->start();
}

void TFrm_Main::FitDataFolderPanel() {
  QLabel* panel = StatusPanels[1];
  const QString text = panel->toolTip();
  panel->setText(panel->fontMetrics().elidedText(text, Qt::ElideMiddle, panel->contentsRect().width()));
}

void TFrm_Main::dxRibbonStatusBar1Panels1Click() { plat::os::Shell::Instance().ShellOpen(core::AppBaseDir); }

void TFrm_Main::dxRibbonStatusBar1Panels4Click() { plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl); }

bool TFrm_Main::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == MdiHost1->Area()->viewport()) UpdateClientSize();
  // The status bar lays its panels out after the window's own resize: the
  // folder is shortened again whenever its panel gets another width.
  if (event->type() == QEvent::Resize && watched == StatusPanels[1]) FitDataFolderPanel();
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == StatusPanels[1]) dxRibbonStatusBar1Panels1Click();
    if (watched == StatusPanels[4]) dxRibbonStatusBar1Panels4Click();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace shell
