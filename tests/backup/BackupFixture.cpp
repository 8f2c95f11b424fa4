#include "BackupFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/archive/ZipReader.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/os/ProtectedText.h"
#include "support/DbRows.h"

namespace backuptest {

QString RecordingTransfer::Send(const backup::TransferRequest& request) {
  m_journal->append(m_name);
  files << request.files;
  cancelSeen = request.cancel;
  callTimesMs << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
  return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

data::BackupSettings DefaultSettings() {
  data::BackupSettings s;
  s.BakOnExit = 1;
  s.BakWithPrintStyles = 1;
  s.BakIntervalDays = 1;
  s.BakRetentionDays = 30;
  s.MailPort = 25;
  s.FtpPort = 21;
  return s;
}

data::BackupSettings AllTargetsSettings() {
  data::BackupSettings s = DefaultSettings();
  s.MailEnabled = 1;
  s.MailHost = QStringLiteral("smtp.example.test");
  s.MailUser = QStringLiteral("me@example.test");
  s.MailPassword = QStringLiteral("pw");
  s.MailRecipients = QStringLiteral("you@example.test");
  s.NetdiskEnabled = 1;
  s.NetdiskAuthCode = QStringLiteral("code");
  s.FtpEnabled = 1;
  s.FtpHost = QStringLiteral("ftp.example.test");
  s.FtpUser = QStringLiteral("u");
  s.FtpPassword = QStringLiteral("p");
  s.FtpFolder = QStringLiteral("backups");
  return s;
}

void BackupTest::SetUp() {
  static std::atomic<int> run{0};
  const QString prefix = QStringLiteral("bk%1_").arg(++run);
  m_app = std::make_unique<testsupport::TempAppDir>();
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = prefix + QStringLiteral("Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = prefix + QStringLiteral("Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = prefix + QStringLiteral("Pool_Clt_UpdateCfg_26.1");
  core::CurrentStaffName = QStringLiteral("出纳");
  data::SetInstallDataDir(testsupport::FactoryDir());
  plat::os::ProtectedText::SetDefaultKeyPath(m_keyDir.filePath(QStringLiteral("secret.key")));
  plat::Clock::SetFixed(m_now);
  data::OpenConnectionPool();
}

void BackupTest::TearDown() {
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  plat::db::ConnectionPool::instance().SetActive(true);
  plat::Clock::Reset();
  core::AppBaseDir = QString();
  core::CurrentStaffName = QString();
}

void BackupTest::ExecData(const QStringList& statements) {
  testsupport::ExecStatements(core::DbPoolName, statements);
}

QStringList BackupTest::DataRows(const QString& sql) { return testsupport::QueryRows(core::DbPoolName, sql); }

QStringList BackupTest::LogEntries() const {
  QFile f(m_app->FilePath(QStringLiteral("ErrorLog/2024-03-05.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  QStringList entries;
  for (QString entry : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    if (entry.startsWith(QChar(0xFEFF))) entry.remove(0, 1);
    entries << entry;
  }
  return entries;
}

void BackupTest::MakeFile(const QString& relative, const QByteArray& data) {
  const QString path = AppPath(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(data);
}

QStringList BackupTest::ArchiveNames(const QString& zipPath) {
  const plat::archive::ZipReader reader(zipPath);
  QStringList names;
  for (int i = 0; i < reader.FileCount(); ++i) names << reader.FileName(i);
  names.sort();
  return names;
}

QString BackupTest::CheckStagedDataFile(const QString& zipPath, const QString& probeSql) {
  static std::atomic<int> n{0};
  const QString folder = m_scratch.filePath(QStringLiteral("extract%1").arg(++n));
  plat::archive::ZipReader(zipPath).ExtractZipFile(folder);
  QString bak;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    if (name.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive)) bak = folder + QLatin1Char('/') + name;
  }
  if (bak.isEmpty()) return QStringLiteral("<no .bak entry>");
  const QString def = QStringLiteral("check_%1_").arg(n) + core::DbPoolName.Get();
  plat::db::ConnectionPool::instance().AddDefinition(def, bak, testsupport::FactoryPassword(), true);
  const QStringList integrity = testsupport::QueryRows(def, QStringLiteral("PRAGMA integrity_check"));
  const QStringList probe = testsupport::QueryRows(def, probeSql);
  plat::db::ConnectionPool::instance().RemoveDefinition(def);
  if (integrity != QStringList{QStringLiteral("ok")}) return QStringLiteral("<integrity: ") + integrity.join(' ') + '>';
  return probe.value(0);
}

backup::TransferSet BackupTest::Transfers(QStringList mailAnswers, QStringList netdiskAnswers,
                                          QStringList ftpAnswers) {
  m_mail = std::make_shared<RecordingTransfer>(QStringLiteral("mail"), &m_journal, mailAnswers);
  m_netdisk = std::make_shared<RecordingTransfer>(QStringLiteral("netdisk"), &m_journal, netdiskAnswers);
  m_ftp = std::make_shared<RecordingTransfer>(QStringLiteral("ftp"), &m_journal, ftpAnswers);
  return backup::TransferSet{m_mail, m_netdisk, m_ftp};
}

}  // namespace backuptest
