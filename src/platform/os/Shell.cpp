#include "platform/os/Shell.h"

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
#include <mutex>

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
        // What runs is a copy of the bytes verified now, in a folder only this
        // account can change: whoever may write the folder of `program` (the
        // data folder) could have put another file at its path since it was
        // checked, or could while the upgrader waits for this program to end.
        // A script the shell cannot read would be started only to end at once
        // with the shell's own words as its last line.
        const VerifiedCopy copy = CopyVerified(program, key, QDir::tempPath());
        if (copy.path.isEmpty()) {
          if (started) started(-1, copy.failure);
          return;
        }
        const QString folder = QFileInfo(copy.path).absolutePath();
        QProcess process;
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments(QStringList{copy.path} + arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZORAVIN_PROGRAM_PID"),
                           QString::number(QCoreApplication::applicationPid()));
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        const QString output = outputFile.isEmpty() ? QProcess::nullDevice() : outputFile;
        process.setStandardOutputFile(output, QIODevice::Append);
        process.setStandardErrorFile(output, QIODevice::Append);
        qint64 pid = -1;
        const bool ok = process.startDetached(&pid);
        if (ok) {
          // The folder is kept while the upgrader runs and removed once it has ended.
          QFile pidFile(folder + QStringLiteral("/pid"));
          if (pidFile.open(QIODevice::WriteOnly)) pidFile.write(QByteArray::number(pid) + '\n');
        } else {
          QDir(folder).removeRecursively();
        }
        if (started) started(ok ? pid : -1, ok ? QString() : process.errorString());
      },
      Qt::SingleShotConnection);
  return true;
}

}  // namespace plat::os
