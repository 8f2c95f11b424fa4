#include "platform/os/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>

#include "platform/os/SignatureCheck.h"

namespace plat::os {
namespace {

std::atomic<Shell*> g_instance{nullptr};

QUrl ToUrl(const QString& pathOrUrl) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  if (scheme.match(pathOrUrl).hasMatch()) return QUrl(pathOrUrl);
  return QUrl::fromLocalFile(pathOrUrl);
}

}  // namespace

Shell& Shell::Instance() {
  static Shell fallback;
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

bool Shell::VerifyPublisherSignature(const QString& file) {
  return VerifyDetachedSignature(file, m_publisherKey);
}

bool Shell::StartDetachedAfterExit(const QString& program) {
  if (!VerifyPublisherSignature(program)) return false;
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                   [program] { QProcess::startDetached(program, {}); });
  return true;
}

}  // namespace plat::os
