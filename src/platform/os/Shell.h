#pragma once
// Opening folders, files and links with the desktop's programs, the calculator,
// and the upgrader started after the program ended. Replaceable: tests install a
// recorder through SetInstance.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat::os {

// The upgrader's script as /bin/sh reads it: the descriptor of its verified
// copy, by that number in the upgrader's process (a shell's redirections
// name one digit).
inline constexpr int kUpgraderScriptFd = 9;
inline const QString kUpgraderScriptPath = QStringLiteral("/dev/fd/9");

class Shell {
 public:
  // publisherKey: the raw Ed25519 public key that signs upgraders; empty = none
  // is trusted.
  explicit Shell(const QByteArray& publisherKey = QByteArray()) : m_publisherKey(publisherKey) {}
  virtual ~Shell() = default;

  // The process-wide shell; SetInstance(nullptr) restores the default one.
  static Shell& Instance();
  static void SetInstance(Shell* shell);

  // A folder, file or URL opened as the desktop opens it; the result is not examined.
  virtual void ShellOpen(const QString& pathOrUrl);
  // False when no calculator program is installed.
  virtual bool StartCalculator();
  // True when a publisher key is known, so that an upgrader can be verified.
  bool HasPublisherKey() const;
  // "<file>.sig" verifies against the publisher key.
  virtual bool VerifyPublisherSignature(const QString& file);
  // A signed shell script is started with /bin/sh, with `arguments`, once the
  // event loop has ended (through the shell, so a folder mounted noexec does
  // not stop it). It is read and its signature checked again then, and what
  // runs is a copy of the bytes checked that only this process holds, read by
  // the shell as kUpgraderScriptPath, never the file at its path; a temporary
  // folder (where the upgrader unpacks what it installs) that other accounts
  // may change, or a folder above it, runs nothing. Its output and errors are
  // appended to `outputFile` (none: discarded). It finds this process's id in
  // the environment variable ZORAVIN_PROGRAM_PID, so that it can wait for the
  // program to end before it touches its files, and the checked temporary
  // folder in TMPDIR. `started` is called then with the new process's id, or
  // with -1 and the reason (the system's words) when it could not be started,
  // a script that cannot be read or no longer verifies by then among them.
  // False (and nothing scheduled) when its signature does not verify.
  using StartedHook = std::function<void(qint64 pid, const QString& failure)>;
  virtual bool StartDetachedAfterExit(const QString& program, const QStringList& arguments = QStringList(),
                                      const QString& outputFile = QString(), StartedHook started = {});

  // The publisher key of the default shell: an installation setting, given by
  // the program when it has read the settings. Shells a test installs keep
  // their own.
  static void SetDefaultPublisherKey(const QByteArray& publisherKey);

  // A path or a URL with a scheme, as the desktop should open it.
  static QString UrlText(const QString& pathOrUrl);
  // The first calculator program found in the search folders (empty = $PATH).
  static QString FindCalculator(const QStringList& searchFolders = QStringList());

 private:
  QByteArray PublisherKey() const;

  QByteArray m_publisherKey;
  bool m_isDefault = false;
};

}  // namespace plat::os
