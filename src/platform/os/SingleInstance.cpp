/*
 * Lets one process per application title run, by means of a QLockFile, with a one-time pass for
 * restarts. At start-up the pass in the configuration is looked at first, and the lock is tried
 * only when there is none. For a restart the pass has to be written before the new process reads
 * the configuration, since the old process may still hold the lock then.
 */
#include "platform/os/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <map>
#include <mutex>

#include "platform/os/IniFile.h"

namespace plat::os {
namespace {

const QString kSection = QStringLiteral("Other");
const QString kPassKey = QStringLiteral("VodaRedo");

}  // namespace

InstanceLock::InstanceLock(const QString& folder, const QString& applicationTitle)
    : m_path(QDir(folder).filePath(FileName(applicationTitle))), m_lock(std::make_unique<QLockFile>(m_path)) {
  // Only a dead owner makes a lock stale, never its age: the program runs for days.
  m_lock->setStaleLockTime(0);
}

QString InstanceLock::FileName(const QString& applicationTitle) {
  // Hex leaves no slash or other special character in the name: "A1" becomes "4131.lock".
  return QString::fromLatin1(applicationTitle.toUtf8().toHex()) + QStringLiteral(".lock");
}

// A lock already held here counts as success, so repeated calls are harmless; the 0 means no
// waiting for another holder.
bool InstanceLock::TryAcquire() { return m_lock->isLocked() || m_lock->tryLock(0); }

QString SingleInstance::LockFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::Acquire(const QString& applicationTitle) {
  static std::mutex mutex;
  static std::map<QString, std::unique_ptr<InstanceLock>> held;  // released when the process ends
  std::lock_guard<std::mutex> guard(mutex);
  auto& lock = held[applicationTitle];
  if (!lock) lock = std::make_unique<InstanceLock>(LockFolder(), applicationTitle);
  return lock->TryAcquire();
}

bool SingleInstance::CheckAtStartup(IniFile& config, const QString& applicationTitle) {
  if (config.ReadInteger(kSection, kPassKey, 0) != 0) {
    // Cleared before passing, so the following start has to take the lock again.
    config.WriteInteger(kSection, kPassKey, 0);
    return true;
  }
  return Acquire(applicationTitle);
}

void SingleInstance::GrantRelaunchPass(IniFile& config) { config.WriteInteger(kSection, kPassKey, 1); }

bool RelaunchAndExit() {
  const bool started =
      QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
  QCoreApplication::exit(0);
  return started;
}

}  // namespace plat::os
