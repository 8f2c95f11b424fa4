/*
 * Gives the next start its pass, starts the program again after a restore and words the messages
 * for when that fails. Caught failures are logged and come back as text, so callers test for an
 * empty string; a replaceable hook stands in front of the platform's relaunch.
 */
#include "backup/RestoreRestart.h"

#include "backup/RestoreArchiveCheck.h"
#include "core/ErrorLog.h"
#include "data/ConfigFile.h"
#include "platform/os/SingleInstance.h"

namespace backup {
namespace {

RelaunchHook& Hook() {
  static RelaunchHook hook;
  return hook;
}

}  // namespace

RelaunchHook SetRelaunchHook(RelaunchHook hook) {
  RelaunchHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

QString ManualRestartText(const QString& cause) {
  return QStringLiteral("恢复成功！但系统无法自动重启，请退出软件后手动重新启动！详细信息：") + cause;
}

QString ManualRestartAfterFailureText(const QString& cause) {
  return QStringLiteral("数据文件已恢复，但系统无法自动重启，请退出软件后手动重新启动！详细信息：") + cause;
}

QString GrantRestartPass() {
  try {
    data::config::ConfigFile().SetVodaRedo(1);
    return QString();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kRestoreErrorCode, core::ExceptionText(e), -1, -1);
    return core::ShownText(e);
  }
}

QString RelaunchAfterRestore() {
  try {
    // An empty hook selects the platform's relaunch, whose comma expression yields true, so on
    // that path a failure shows only as an exception.
    if (Hook() ? Hook()() : (plat::os::RelaunchAndExit(), true)) return QString();
    core::WriteErrorLog(kRestoreErrorCode, QStringLiteral("the program could not be started again"), -1, -1);
  } catch (...) {
    core::WriteCaughtErrorLog(kRestoreErrorCode, -1, -1);
  }
  // The data is restored and takes effect at the next start, which the
  // operator then makes by hand.
  return QStringLiteral("无法重新启动软件！");
}

}  // namespace backup
