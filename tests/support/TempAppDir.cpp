/*
 * Finds the factory folder, reads the database password there and seeds a temporary folder with
 * copies of the factory files, so a test can write to its own set. Each step that fails throws,
 * which ends the setup of the test at once.
 */
#include "support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace testsupport {

QString FactoryDir() {
  // A non-empty environment variable wins over the folder compiled in.
  const QByteArray env = qgetenv("APP_FACTORY_DIR");
  return env.isEmpty() ? QStringLiteral(APP_FACTORY_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

QByteArray FactoryPassword() {
  QFile f(FactoryDir() + QStringLiteral("/install.ini"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("install.ini missing in the factory folder");
  for (const QByteArray& raw : f.readAll().split('\n')) {
    // Trimming drops the carriage return of a CRLF file, but also any spaces at the end of the
    // password.
    const QByteArray line = raw.trimmed();
    // The prefix has 11 characters, so "DbPassword=abc" gives "abc".
    if (line.startsWith("DbPassword=")) return line.mid(11);
  }
  throw std::runtime_error("DbPassword missing in install.ini");
}

QString DataFileName() { return QStringLiteral("TP_datacfg" APP_VERSION_TEXT ".mdb"); }
QString GridFileName() { return QStringLiteral("TP_gridcfg" APP_VERSION_TEXT ".mdb"); }
QString UpdateFileName() { return QStringLiteral("TP_updatecfg" APP_VERSION_TEXT ".mdb"); }

TempAppDir::TempAppDir(bool withFactoryFiles) {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  if (!withFactoryFiles) return;
  for (const QString& name : {DataFileName(), GridFileName(), UpdateFileName()}) {
    const QString src = FactoryDir() + QLatin1Char('/') + name;
    const QString dst = m_dir.filePath(name);
    if (!QFile::copy(src, dst)) throw std::runtime_error(("cannot copy factory file " + src).toStdString());
    // QFile::copy carries the permissions over, so a copy of a read-only factory file could not be
    // written without this.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
  }
}

}  // namespace testsupport
