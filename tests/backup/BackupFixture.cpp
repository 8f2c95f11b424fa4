/*
 * Supplies the settings, files, recorders and archive checks that the backup tests share.
 * Transfers makes three recorders that write into the one m_journal, so the journal shows the
 * order of calls across targets, while each recorder keeps the details of its own calls. The
 * archive checks read a finished zip back from the disk. PutBackStalePage works on the data file
 * itself and therefore closes the pool around each step that touches the file directly.
 */
#include "BackupFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/archive/ZipReader.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "support/DbRows.h"
#include "support/StalePage.h"

namespace backuptest {

QString RecordingTransfer::Send(const backup::TransferRequest& request) {
  // The journal is borrowed from the fixture, which must outlive each recorder that is still
  // called.
  m_journal->append(m_name);
  files << request.files;
  cancelSeen = request.cancel;
  callTimesMs << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
  // Each call uses up one answer: with {"a", "b"} the calls return "a", "b" and then empty texts,
  // which stand for success.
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
  // Sorted so that tests compare content and do not depend on the order in which entries were
  // zipped.
  names.sort();
  return names;
}

QString BackupTest::CheckStagedDataFile(const QString& zipPath, const QString& probeSql) {
  static std::atomic<int> n{0};
  // A new number for each call gives an empty folder, so a .bak from an earlier check cannot be
  // picked up.
  const QString folder = m_scratch.filePath(QStringLiteral("extract%1").arg(++n));
  plat::archive::ZipReader(zipPath).ExtractZipFile(folder);
  QString bak;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    if (name.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive)) bak = folder + QLatin1Char('/') + name;
  }
  if (bak.isEmpty()) return QStringLiteral("<no .bak entry>");
  // Built from the number and the current pool name, to keep this definition apart from the one
  // the test itself uses.
  const QString def = QStringLiteral("check_%1_").arg(n) + core::DbPoolName.Get();
  plat::db::ConnectionPool::instance().AddDefinition(def, bak, testsupport::FactoryPassword(), true);
  const QStringList integrity = testsupport::QueryRows(def, QStringLiteral("PRAGMA integrity_check"));
  const QStringList probe = testsupport::QueryRows(def, probeSql);
  plat::db::ConnectionPool::instance().RemoveDefinition(def);
  // A sound file answers with the single row "ok". Anything else comes back as text, so the
  // caller's comparison fails and shows the damage.
  if (integrity != QStringList{QStringLiteral("ok")})
    return QStringLiteral("<integrity: ") + integrity.join(' ') + '>';
  return probe.value(0);
}

void BackupTest::PutBackStalePage(const QString& page, const QString& save) {
  ExecData({QStringLiteral("drop table if exists probe_a"),
            QStringLiteral("create table probe_a(id integer primary key, owner integer, note text)"),
            QStringLiteral("create index ix_probe_owner on probe_a(owner)"),
            // Two more indexes list every row: which side is stale is known.
            QStringLiteral("create index ix_probe_id_owner on probe_a(id, owner)"),
            QStringLiteral("create index ix_probe_owner_id on probe_a(owner, id)"),
            QStringLiteral("insert into probe_a(id,owner,note) values(1,1,'first')")});
  const QString path = data::DataFilePath();
  const QString older = m_scratch.filePath(QStringLiteral("older.mdb"));
  QFile::remove(older);
  auto& pool = plat::db::ConnectionPool::instance();
  // Brings the write-ahead log into the main file and empties it, then closes the pool. The inner
  // scope gives the connection back first, since CloseAll is told to wait 0 ms.
  const auto checkpoint = [&pool] {
    {
      plat::db::Connection c(core::DbPoolName);
      plat::db::ExecDirect(c.Handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    pool.CloseAll(std::chrono::milliseconds(0));
  };
  checkpoint();
  // Copying the main file alone is enough, because the checkpoint has just moved the log's content
  // into it.
  ASSERT_TRUE(QFile::copy(path, older));
  pool.SetActive(true);
  // Runs 2 to 41, which makes 40 saves; number 1 is the row inserted above, so a save may use its
  // number as a new id.
  for (int i = 2; i <= 41; ++i) ExecData({save.arg(i)});
  checkpoint();
  // Only this one page goes back in time; the others keep the 40 saves, so table and index no
  // longer agree.
  testsupport::PutBackRootPage(path, older, testsupport::FactoryPassword(), page);
  pool.SetActive(true);
}

backup::TransferSet BackupTest::Transfers(QStringList mailAnswers, QStringList netdiskAnswers,
                                          QStringList ftpAnswers) {
  // The fixture and the returned set share ownership, so a test can still inspect the recorders
  // after the run. A second call replaces the fixture's three.
  m_mail = std::make_shared<RecordingTransfer>(QStringLiteral("mail"), &m_journal, mailAnswers);
  m_netdisk = std::make_shared<RecordingTransfer>(QStringLiteral("netdisk"), &m_journal, netdiskAnswers);
  m_ftp = std::make_shared<RecordingTransfer>(QStringLiteral("ftp"), &m_journal, ftpAnswers);
  return backup::TransferSet{m_mail, m_netdisk, m_ftp};
}

}  // namespace backuptest
