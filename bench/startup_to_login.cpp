// The program's own start, measured up to the login dialog shown and ready:
// the real entry path (process set-up, data folder, start-up values, instance
// check, file checks, menu entry, data module, engine check, login dialog with
// its preparation), linked and registered as the program file is. The dialog
// is then left, so the process ends. With BENCH_MEMORY=1 in the environment
// the process's resident set (now and at its highest) is written to stderr
// once the dialog is ready.
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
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
    if (qEnvironmentVariableIntValue("BENCH_MEMORY") == 1) {
      QFile status(QStringLiteral("/proc/self/status"));
      if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
          if (line.startsWith("VmRSS:") || line.startsWith("VmHWM:"))
            std::fprintf(stderr, "%s\n", line.constData());
        }
      }
    }
    return static_cast<int>(QDialog::Rejected);
  });
  return app::RunApplication(argc, argv);
}
