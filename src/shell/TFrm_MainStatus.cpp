// The main window's caption and status bar, and the clicks on its panels.
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QTimer>
#include <algorithm>
#include <array>
#include <numeric>

#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/os/Shell.h"
#include "platform/ui/MdiHost.h"
#include "settings/SettingsValues.h"
#include "shell/StatusTexts.h"
#include "shell/TFrm_Main.h"

namespace shell {
namespace {

// The room a status-bar panel keeps beside its text.
constexpr int kStatusTextPadding = 8;
// The least the data folder keeps before the other panels give way.
constexpr int kLeastFolderWidth = 120;

// Each panel the width of its whole text while they all fit, the data folder
// (panel 1) taking the rest; when the others do not fit beside the least
// folder, every panel gets its share of the room in proportion to its text.
std::array<int, 5> ShareStatusWidths(int room, const std::array<int, 5>& whole) {
  room = std::max(room, 0);
  const int least = std::min(whole[1], kLeastFolderWidth);
  const int others = std::accumulate(whole.begin(), whole.end(), 0) - whole[1];
  std::array<int, 5> widths = whole;
  if (others + least <= room) {
    widths[1] = room - others;
    return widths;
  }
  widths[1] = least;
  const int total = others + least;
  int given = 0;
  for (int i = 0; i < 5; ++i) {
    widths[i] = static_cast<int>(static_cast<qint64>(widths[i]) * room / total);
    given += widths[i];
  }
  // What the rounding left goes to the folder.
  widths[1] += room - given;
  return widths;
}

}  // namespace

void TFrm_Main::ShowStartupStatus() {
  // The grid styles take the loaded font sizes here, on the window thread.
  if (data::Clt_DM1 != nullptr) {
    data::Clt_DM1->SetGridFontSizes(settings::GridTitleFontSize, settings::GridDataFontSize);
  }
  setWindowTitle(MainCaption(settings::CustomSoftName));
  SetStatusText(1, DataFolderPanelText(core::AppBaseDir));
  SetStatusText(3, OperatorPanelText(core::CurrentStaffName, core::CurrentRightLevel));
  SetStatusText(4, WebsitePanelText(core::WebsiteUrl));
  FollowToday();
  if (!m_exiting) LockTM->start();
}

void TFrm_Main::FollowToday() {
  const QDateTime now = plat::Clock::Now();
  const QString today = TodayPanelText(now.date());
  if (m_statusTexts[2] != today) SetStatusText(2, today);
  constexpr qint64 kLongestWaitMs = 60 * 1000;
  const qint64 toMidnight = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
  // A little past midnight, so that the day read then is the new one.
  m_dayTimer->start(int(std::clamp<qint64>(toMidnight + 20, 20, kLongestWaitMs)));
}

void TFrm_Main::SetStatusText(int panel, const QString& text) {
  m_statusTexts[panel] = text;
  LayOutStatusPanels();
}

void TFrm_Main::LayOutStatusPanels() {
  const int room = StatusPanelBox->contentsRect().width() - kStatusPanelGap * 4;
  std::array<int, 5> whole{};
  for (int i = 0; i < 5; ++i) {
    whole[i] = StatusPanels[i]->fontMetrics().horizontalAdvance(m_statusTexts[i]) + kStatusTextPadding;
  }
  const std::array<int, 5> widths = ShareStatusWidths(room, whole);
  for (int i = 0; i < 5; ++i) {
    QLabel* panel = StatusPanels[i];
    panel->setFixedWidth(widths[i]);
    const QString& text = m_statusTexts[i];
    const QString shown =
        panel->fontMetrics().elidedText(text, i == 1 ? Qt::ElideMiddle : Qt::ElideRight, widths[i]);
    panel->setText(shown);
    // The folder always names itself whole in its tip; the others when shortened.
    panel->setToolTip(i == 1 || shown != text ? text : QString());
  }
}

void TFrm_Main::dxRibbonStatusBar1Panels1Click() { plat::os::Shell::Instance().ShellOpen(core::AppBaseDir); }

void TFrm_Main::dxRibbonStatusBar1Panels4Click() { plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl); }

bool TFrm_Main::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == MdiHost1->Area()->viewport()) UpdateClientSize();
  // The status bar lays its row out after the window's own resize: the
  // panels share the row's width again whenever it changes.
  if (event->type() == QEvent::Resize && watched == StatusPanelBox) LayOutStatusPanels();
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == StatusPanels[1]) dxRibbonStatusBar1Panels1Click();
    if (watched == StatusPanels[4]) dxRibbonStatusBar1Panels4Click();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace shell
