#include "platform/os/Shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os/SignatureCheck.h"
#include "platform/os/VerifiedCopy.h"

namespace plat::os {
namespace {

std::atomic<Shell*> g_instance{nullptr};

// The default shell's key: set once the installation settings are read, read
// by download workers.
std::mutex g_defaultKeyMutex;
QByteArray g_defaultKey;

QUrl ToUrl(const QString& pathOrUrl) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  if (scheme.match(pathOrUrl).hasMatch()) return QUrl(pathOrUrl);
  return QUrl::fromLocalFile(pathOrUrl);
}

// Starts /bin/sh on the script behind `scriptFd`, read as kUpgraderScriptPath:
// the descriptor becomes that number in the new process, which gets a session
// of its own, no input, `outputFile` (appended; none: nothing) for its output
// and errors, this process's environment with its id and the checked
// temporary folder. The new process's id, or -1 with the system's words.
qint64 SpawnScript(int scriptFd, const QStringList& arguments, const QString& outputFile, const QString& temp,
                   QString& failure) {
  // A descriptor that already has the number would keep its close-on-exec.
  int fd = scriptFd;
  int moved = -1;
  if (fd == kUpgraderScriptFd) {
    moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kUpgraderScriptFd + 1);
    fd = moved;
  }
  std::vector<QByteArray> argv = {QByteArrayLiteral("/bin/sh"), QFile::encodeName(kUpgraderScriptPath)};
  for (const QString& argument : arguments) argv.push_back(argument.toLocal8Bit());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ZORAVIN_PROGRAM_PID"),
                     QString::number(QCoreApplication::applicationPid()));
  environment.insert(QStringLiteral("TMPDIR"), temp);
  std::vector<QByteArray> envp;
  for (const QString& entry : environment.toStringList()) envp.push_back(entry.toLocal8Bit());
  std::vector<char*> argvPointers;
  for (QByteArray& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> envPointers;
  for (QByteArray& e : envp) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);
  const QByteArray output =
      outputFile.isEmpty() ? QByteArrayLiteral("/dev/null") : QFile::encodeName(outputFile);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, fd, kUpgraderScriptFd);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error =
      fd < 0 ? errno
             : ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (moved >= 0) ::close(moved);
  if (error != 0) {
    failure = QStringLiteral("cannot start /bin/sh %1 (output %2): %3")
                  .arg(kUpgraderScriptPath, QString::fromLocal8Bit(output),
                       QString::fromLocal8Bit(std::strerror(error)));
    return -1;
  }
  return pid;
}

// What keeps the temporary folder `named` from the upgrader, in the system's words.
QString FaultWords(const QString& named, const PrivateFolderFault& fault) {
  const QString folder = QStringLiteral("the temporary folder %1 ").arg(named);
  const QString at = fault.at == QFileInfo(named).canonicalFilePath()
                         ? QStringLiteral("is one")
                         : QStringLiteral("lies in %1, one").arg(fault.at);
  switch (fault.kind) {
    case PrivateFolderFault::Missing:
      return folder + QStringLiteral("does not exist");
    case PrivateFolderFault::NotAFolder:
      return folder + QStringLiteral("is no folder");
    case PrivateFolderFault::OtherOwner:
      return folder + at + QStringLiteral(" of another account (%1)").arg(fault.owner);
    case PrivateFolderFault::OpenToOthers:
      break;
  }
  return folder + at +
         QStringLiteral(" whose entries other accounts may rename (mode %1)")
             .arg(fault.mode & 07777, 4, 8, QLatin1Char('0'));
}

}  // namespace

Shell& Shell::Instance() {
  static Shell fallback = [] {
    Shell shell;
    shell.m_isDefault = true;
    return shell;
  }();
  Shell* shell = g_instance.load();
  return shell ? *shell : fallback;
}

void Shell::SetInstance(Shell* shell) { g_instance.store(shell); }

QString Shell::UrlText(const QString& pathOrUrl) { return ToUrl(pathOrUrl).toString(QUrl::FullyEncoded); }

void Shell::ShellOpen(const QString& pathOrUrl) { QDesktopServices::openUrl(ToUrl(pathOrUrl)); }

QString Shell::FindCalculator(const QStringList& searchFolders) {
  for (const char* name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "xcalc"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name), searchFolders);
    if (!path.isEmpty()) return path;
  }
  return QString();
}

bool Shell::StartCalculator() {
  const QString calculator = FindCalculator();
  return !calculator.isEmpty() && QProcess::startDetached(calculator, {});
}

void Shell::SetDefaultPublisherKey(const QByteArray& publisherKey) {
  std::lock_guard<std::mutex> lock(g_defaultKeyMutex);
  g_defaultKey = publisherKey;
}

QByteArray Shell::PublisherKey() const {
  if (!m_isDefault) return m_publisherKey;
  std::lock_guard<std::mutex> lock(g_defaultKeyMutex);
  return g_defaultKey;
}

bool Shell::HasPublisherKey() const { return !PublisherKey().isEmpty(); }

bool Shell::VerifyPublisherSignature(const QString& file) {
  return VerifyDetachedSignature(file, PublisherKey());
}

bool Shell::StartDetachedAfterExit(const QString& program, const QStringList& arguments,
                                   const QString& outputFile, StartedHook started) {
  if (!VerifyPublisherSignature(program)) return false;
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
  QCoreApplication* application = QCoreApplication::instance();
  QObject::connect(
      application, &QCoreApplication::aboutToQuit, application,
      [program, arguments, outputFile, started, key = PublisherKey()] {
        // What runs is a copy of the bytes verified now, held by this
        // process alone: whoever may write the folder of `program` (the data
        // folder) could have put another file at its path since it was
        // checked, or could while the upgrader waits for this program to end.
        // A script the shell cannot read would be started only to end at once
        // with the shell's own words as its last line.
        const VerifiedCopy copy = CopyVerified(program, key);
        if (copy.Fd() < 0) {
          if (started) started(-1, copy.failure);
          return;
        }
        // The upgrader unpacks its files there and installs them from there.
        const QString named = TemporaryFolder();
        if (const std::optional<PrivateFolderFault> fault = PrivateFolderFaultOf(named)) {
          if (started) started(-1, FaultWords(named, *fault));
          return;
        }
        const QString temp = QFileInfo(named).canonicalFilePath();
        QString failure;
        const qint64 pid = SpawnScript(copy.Fd(), arguments, outputFile, temp, failure);
        if (started) started(pid, failure);
      },
      Qt::SingleShotConnection);
  return true;
}

}  // namespace plat::os
