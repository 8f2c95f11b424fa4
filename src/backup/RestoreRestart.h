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

// Tells the next start to pass the single-instance test once. "" when done;
// otherwise why config.ini could not take it, in the operator's words (logged):
// the program then cannot restart itself and the operator is told so instead
// of being promised a restart. Any thread.
QString GrantRestartPass();

// GUI thread, after GrantRestartPass. "" once the new process is on its way;
// otherwise why the program could not restart itself: it then keeps running
// and the operator restarts it by hand.
QString RelaunchAfterRestore();

// What the operator reads when the restore succeeded and the restart did not.
QString ManualRestartText(const QString& cause);
// The same after a restore that failed part of the way once the data file was replaced.
QString ManualRestartAfterFailureText(const QString& cause);

}  // namespace backup
