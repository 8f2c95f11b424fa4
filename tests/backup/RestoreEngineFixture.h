#pragma once
// The fixture of the restore tests: a book with two log rows and two print
// styles, and a manual backup of it taken in SetUp; what its rows are, and
// the older archive an earlier version wrote.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/DamagedBookRestore.h"
#include "backup/RestoreArchiveCheck.h"
#include "backup/RestoreFiles.h"
#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/CompactionRecovery.h"
#include "book/DataCompaction.h"
#include "book/ReplacementJournal.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "datamodule/DataFileUpgrade.h"
#include "platform/archive/ZipReader.h"
#include "platform/archive/ZipWriter.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/Files.h"
#include "support/BookHolder.h"
#include "support/BookMoves.h"
#include "support/ChildEnd.h"
#include "support/DbRows.h"
#include "support/FilesBelow.h"
#include "support/HardLinksRefused.h"
#include "support/KillAtSync.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"
#include "support/PageSizeCopy.h"
#include "tools/DataMaintenance.h"
#include "tools/InitDataRun.h"

namespace backuptest {

inline QByteArray ReadRestored(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below `folder`, relative, sorted.
using testsupport::FilesBelow;

class RestoreEngineTest : public BackupTest {
 public:  // the table of steps arranges through the fixture
  void SetUp() override {
    BackupTest::SetUp();
    ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','第一条')"),
              QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(2,'出纳','第二条')")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "style at backup time");
    MakeFile(QStringLiteral("Print/sub/支出单.fr3"), "nested style at backup time");
    m_atBackup = Dump();
    m_zip = m_scratch.filePath(QStringLiteral("backup.zip"));
    backup::WriteBackupArchive({backup::kKindManual, m_now, m_zip, QStringLiteral("出纳"), 1});
  }
  void TearDown() override {
    backup::SetFreeSpaceProbe({});
    BackupTest::TearDown();
  }

  // Every row of every table, in key order.
  QStringList Dump() {
    QStringList out;
    for (const QString& t :
         DataRows(QStringLiteral("select name from sqlite_master where type='table' and name "
                                 "not like 'sqlite%' order by name"))) {
      out << QStringLiteral("[") + t + QStringLiteral("]");
      out << DataRows(QStringLiteral("select * from ") + t + QStringLiteral(" order by 1"));
    }
    return out;
  }
  void ChangeEverything() {
    ExecData({QStringLiteral("delete from xt_log where logid=1"),
              QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(3,'出纳','之后')"),
              QStringLiteral("update xt_log set opcontent='改过' where logid=2")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "changed later");
  }
  QString Staging() const { return backup::StagingFolder(); }
  // Rewrites the data file with cipher pages of pageSize bytes; the pool opens again.
  void RewriteDataFile(int pageSize) {
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    testsupport::RewriteAtPageSize(data::DataFilePath(), testsupport::FactoryPassword(), pageSize);
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  // An archive as an earlier version wrote it: its data file has 1 KiB pages.
  // The current data file is left with the new page size.
  struct Archive {
    QString zip;
    QStringList atBackup;  // what a restore of it brings back
  };
  Archive OldArchive() {
    Archive archive{m_scratch.filePath(QStringLiteral("old-backup.zip")), Dump()};
    RewriteDataFile(plat::db::kLegacyPageSize);
    EXPECT_EQ(Dump(), archive.atBackup) << "the rewritten file holds the same rows";
    backup::WriteBackupArchive({backup::kKindManual, m_now, archive.zip, QStringLiteral("出纳"), 1});
    RewriteDataFile(plat::db::kNewFilePageSize);
    return archive;
  }
  // The other program's save (xt_log row 99) was kept off the book while it
  // was replaced, and what it then answered is what the book holds: saved
  // and in the book, or refused and not. Returns its answer.
  QString ExpectAnswerAsTheBookHoldsIt(testsupport::BookWriter& writer, bool heldMeanwhile) {
    EXPECT_FALSE(heldMeanwhile) << "the other program had the book open while it was replaced";
    const QString answer = writer.Result(30000);
    const bool inBook =
        DataRows(QStringLiteral("select count(*) from xt_log where logid=99")) == QStringList{"1"};
    EXPECT_EQ(answer == QStringLiteral("saved"), inBook) << answer.toStdString();
    return answer;
  }
  QString DataPageSize() { return DataRows(QStringLiteral("pragma cipher_page_size")).value(0); }

  QStringList m_atBackup;
  QString m_zip;
  QString m_said;  // what the last step of the table answered
};

// Books of the kinds the restore and the steps that replace the book meet:
// sound, cut short, with its first page lost.
inline void SoundBook(RestoreEngineTest&) {}

// The file cut short, as the start refuses it and opens the damaged-book window.
inline void CutShort(RestoreEngineTest&) {
  auto& pool = plat::db::ConnectionPool::instance();
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  const QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
  plat::fs::WriteWholeFile(data::DataFilePath(), whole.left(whole.size() - 1024));
  pool.SetActive(true);
}

// The first page overwritten: the engine refuses the file (the damaged-book window's other case).
inline void FirstPageLost(RestoreEngineTest&) {
  auto& pool = plat::db::ConnectionPool::instance();
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
  whole.replace(0, 4096, QByteArray(4096, 'x'));
  plat::fs::WriteWholeFile(data::DataFilePath(), whole);
  pool.SetActive(true);
}

}  // namespace backuptest
