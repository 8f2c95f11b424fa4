#pragma once
// The restart after a restore: the next start is told to pass the
// single-instance test once (config.ini, Other/VodaRedo = 1), then the program
// starts itself again and ends its event loops, so the main window's close
// step (its exit question and exit backup) does not run.
#include <QString>
#include <functional>

namespace backup {

// What starts the new process and ends this one; returns false when the new
// process could not be started. The default is the platform's relaunch;
// tests put a recorder in its place. Returns the previous hook.
using RelaunchHook = std::function<bool()>;
RelaunchHook SetRelaunchHook(RelaunchHook hook);

// GUI thread. "" once the new process is on its way; otherwise why the
// program could not restart itself (config.ini could not be written, or the
// new process did not start), in the operator's words: the program then keeps
// running and the operator restarts it by hand.
QString RestartAfterRestore();

// What the operator reads when the restore succeeded and the restart did not.
QString ManualRestartText(const QString& cause);

}  // namespace backup
