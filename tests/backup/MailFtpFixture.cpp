#include "MailFtpFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Globals.h"
#include "settings/SettingsValues.h"

namespace transfertest {

void TransferTest::SetUp() {
  m_app = std::make_unique<testsupport::TempAppDir>(false);
  m_oldBase = core::AppBaseDir;
  m_oldCompany = settings::CompanyName;
  core::AppBaseDir = m_app->Path();
  settings::CompanyName = QStringLiteral("测试公司");
}

void TransferTest::TearDown() {
  core::AppBaseDir = m_oldBase;
  settings::CompanyName = m_oldCompany;
  m_app.reset();
}

QString TransferTest::MakeFile(const QString& relative, const QByteArray& data) {
  const QString path = AppPath(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
  return path;
}

QStringList TransferTest::LogEntries() const {
  QStringList entries;
  const QDir dir(AppPath(QStringLiteral("ErrorLog")));
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    for (QString entry : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      if (entry.startsWith(QChar(0xFEFF))) entry.remove(0, 1);
      entries << entry;
    }
  }
  return entries;
}

}  // namespace transfertest
