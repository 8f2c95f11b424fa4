#pragma once
// One running copy per program version: a lock file named from the application
// title (product name + version text) in the user's runtime folder, held for the
// life of the process. A lock left behind by a process that died is taken over.
#include <QLockFile>
#include <QString>
#include <memory>

namespace plat::os {

class IniFile;

// A lock file in a given folder, held while this object lives.
class InstanceLock {
 public:
  InstanceLock(const QString& folder, const QString& applicationTitle);
  // False when a live process holds the lock.
  bool TryAcquire();
  const QString& FilePath() const { return m_path; }
  // hex(UTF-8 title) + ".lock": any title gives a valid, distinct file name.
  static QString FileName(const QString& applicationTitle);

 private:
  QString m_path;
  std::unique_ptr<QLockFile> m_lock;
};

class SingleInstance {
 public:
  // The user's runtime folder ($XDG_RUNTIME_DIR).
  static QString LockFolder();
  // Takes the lock of this title for the rest of the process; false when another
  // process holds it (the caller shows "软件已启动，不能重复启动！" and ends).
  static bool Acquire(const QString& applicationTitle);
  // The start-up test: Other/VodaRedo not 0 -> write 0 and pass without a lock
  // (the one-time pass of a restart); else Acquire.
  static bool CheckAtStartup(IniFile& config, const QString& applicationTitle);
  // Written before a restart, so the new process passes while this one ends.
  static void GrantRelaunchPass(IniFile& config);
};

// Starts this program again (same path and arguments) and ends the event loops
// with code 0; the main window's close handler does not run. False when the new
// process could not be started (the loops end all the same).
bool RelaunchAndExit();

}  // namespace plat::os
