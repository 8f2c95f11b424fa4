// The program file. Each part of the program registers its windows and
// routines with the layers below it here, before the run begins. A part with
// windows provides `<part>::RegisterWindows()` in "<part>/Registration.h".
#include "app/RunApplication.h"
#ifdef APP_WITH_SHELL
#include "shell/ShellRegistration.h"
#endif
#ifdef APP_WITH_BILLS
#include "bills/Registration.h"
#endif
#ifdef APP_WITH_BASEDATA
#include "basedata/Registration.h"
#endif
#ifdef APP_WITH_REPORTS
#include "reports/Registration.h"
#endif
#ifdef APP_WITH_PRINTING
#include "printing/Registration.h"
#endif
#ifdef APP_WITH_BACKUP
#include "backup/Registration.h"
#endif
#ifdef APP_WITH_ATTACHMENTS
#include "attachments/Registration.h"
#endif
#ifdef APP_WITH_TOOLS
#include "tools/Registration.h"
#endif

int main(int argc, char** argv) {
#ifdef APP_WITH_SHELL
  shell::RegisterShell();
#endif
#ifdef APP_WITH_BILLS
  bills::RegisterWindows();
#endif
#ifdef APP_WITH_BASEDATA
  basedata::RegisterWindows();
#endif
#ifdef APP_WITH_REPORTS
  reports::RegisterWindows();
#endif
#ifdef APP_WITH_PRINTING
  printing::RegisterWindows();
#endif
#ifdef APP_WITH_BACKUP
  backup::RegisterWindows();
#endif
#ifdef APP_WITH_ATTACHMENTS
  attachments::RegisterWindows();
#endif
#ifdef APP_WITH_TOOLS
  tools::RegisterWindows();
#endif
  return app::RunApplication(argc, argv);
}
