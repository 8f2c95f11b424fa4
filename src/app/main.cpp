// The program file. Later parts of the program register their windows with
// the start-up layer here, before the run begins.
#include "app/RunApplication.h"
#ifdef APP_WITH_SHELL
#include "shell/ShellRegistration.h"
#endif

int main(int argc, char** argv) {
#ifdef APP_WITH_SHELL
  shell::RegisterShell();
#endif
  return app::RunApplication(argc, argv);
}
