// The program's own start, measured up to the login dialog shown and ready:
// the real entry path (process set-up, data folder, start-up values, instance
// check, file checks, menu entry, data module, engine check, login dialog with
// its preparation), linked and registered as the program file is. The dialog
// is then left, so the process ends.
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "app/RunApplication.h"
#ifdef BENCH_WITH_SHELL
#include "shell/ShellRegistration.h"
#endif
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"

int main(int argc, char** argv) {
#ifdef BENCH_WITH_SHELL
  shell::RegisterShell();  // as the program file does
#endif
  plat::ui::SetModalDriver([](QDialog* dialog) {
    dialog->show();
    auto* host = dynamic_cast<plat::ui::WorkerHost*>(dialog);
    // An event loop that runs the preparation's hand-backs at once and looks
    // every millisecond whether the preparation has ended.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (host == nullptr || host->ActiveWorkers() == 0) loop.quit();
    });
    QTimer::singleShot(60000, [] { std::exit(1); });
    poll.start(1);
    loop.exec();
    return static_cast<int>(QDialog::Rejected);
  });
  return app::RunApplication(argc, argv);
}
