#include "app/RunApplication.h"

#include "app/AppPaths.h"
#include "app/StartupSequence.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Bootstrap.h"
#include "platform/ui/ButtonEnterKey.h"
#include "platform/ui/DateSectionKeys.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/PopupKeys.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/ShownTextForm.h"
#include "ui/common/TableHandBack.h"

namespace app {

int RunApplication(int argc, char** argv) {
  plat::net::HttpGlobalInit();
  plat::ui::GuardedApplication application(argc, argv);
  plat::ui::FixProcessFormats();
  plat::ui::ApplyApplicationLook();
  plat::ui::LoadQtTranslations(application);
  plat::ui::ButtonEnterKey::Install(application);
  plat::ui::PopupKeys::Install(application);
  plat::ui::DateSectionKeys::Install(application);
  plat::ui::ScreenFit::Install(application);
  application.setApplicationName(QStringLiteral("zoravin-cashier"));
  // Until the main window exists, closing the login dialog must not end the run
  // behind the start-up sequence's back.
  application.setQuitOnLastWindowClosed(false);
  plat::ui::EventDispatchGuard::SetErrorHook(
      [](const QString& message) { core::WriteErrorLog(QStringLiteral("Main_10000"), message); });
  // A library's words that reached a box after "详细信息：" are kept here.
  plat::ui::SetDetailLogHook(
      [](const QString& detail) { core::WriteErrorLog(QStringLiteral("Main_10006"), detail); });

  // Tables that grids show are filled on the window thread.
  ui::InstallTableHandBack();

  const QString appBaseDir = ResolveAppBaseDir();
  try {
    StartupSequence startup(appBaseDir, data::InstallDataDir());
    if (startup.Run() == StartupOutcome::MainWindowShown) {
      application.setQuitOnLastWindowClosed(true);
      application.exec();
    }
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("Main_10000"), core::ExceptionText(e));
    plat::ui::Prompt::Info(core::ShownText(e));
  }
  return 0;
}

}  // namespace app
