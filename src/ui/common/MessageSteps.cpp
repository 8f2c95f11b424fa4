#include "ui/common/MessageSteps.h"

#include <QApplication>
#include <QWidget>

#include "platform/ui/MdiHost.h"
#include "platform/ui/Prompts.h"

namespace ui {

void ShowInfoBox(const QString& text) { plat::ui::Prompt::Info(text); }

void ShowInfoText(QWidget* owner, const QString& text) { plat::ui::Prompt::InfoText(text, owner); }

void SyncMdiTab(const QString& caption, bool activate) {
  // The tab strip lives in the main window; every tab strip found is treated alike.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (plat::ui::MdiHost* host : top->findChildren<plat::ui::MdiHost*>())
      host->SyncMdiTab(caption, activate);
  }
}

}  // namespace ui
