// A kill during saves left the book with one page damaged and the log of the
// killed run beside it (rows only that log holds). Every step that looks at
// such a book and refuses, or sets it aside for a restore, leaves the book
// and its log byte for byte: the backups' refusals, 压缩数据, 刷新主键值,
// 初始化数据's backup, the restore's and the damaged-book window's kept copy,
// and the start's recovery of a cut-short step, which judges the book.
#include "RestoreEngineFixture.h"
#include "backup/ExitBackup.h"
#include "backup/ManualBackup.h"
#include "platform/db/KeptLog.h"
#include "platform/db/WriteBarrier.h"

namespace backuptest {
namespace {

// How far the program had come with the book when the step ran.
enum class Seen {
  NotYet,          // the start's recovery runs before anything looks at the book
  AtTheStart,      // the start looked at it and found nothing at fault (the check after the login runs)
  ByTheCheck,      // the check after the login found it damaged: it takes no more saves
  RefusedAtStart,  // the file is also cut short: the start refuses it and opens the damaged-book window
};

class DamagedBookLogTest : public RestoreEngineTest {
 public:  // the table of steps runs through the fixture
  void TearDown() override {
    plat::db::ClearWriteRefusals();
    plat::db::ForgetKeptLogs();
    RestoreEngineTest::TearDown();
  }

  // The book as the kill left it: `m_file` with the root page of xt_log
  // overwritten (unless `damaged` is false), `m_log` beside it; then seen as
  // `seen` says.
  void Arrange(Seen seen, bool damaged = true) {
    ASSERT_EQ(DataPageSize(), QStringLiteral("4096"));
    const qint64 root = DataRows(QStringLiteral("select rootpage from sqlite_master where name='xt_log'"))
                            .value(0)
                            .toLongLong();
    ASSERT_GT(root, 1);
    auto& pool = plat::db::ConnectionPool::instance();
    ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
    const QString book = data::DataFilePath();
    QByteArray file = plat::fs::ReadWholeFile(book);
    {
      plat::db::UniqueHandle db(
          plat::db::OpenKeyedHandle(book, data::DatabasePassword(), plat::db::OpenMode::ReadWrite));
      plat::db::ExecDirect(db.get(), "PRAGMA wal_autocheckpoint=0");
      for (int i = 5000; i < 5020; ++i) {
        plat::db::ExecDirect(db.get(), QByteArray("insert into aa_remark(remarkid,name) values(") +
                                           QByteArray::number(i) + ",'只在日志里')");
      }
      m_log = plat::fs::ReadWholeFile(book + QStringLiteral("-wal"));
    }
    ASSERT_FALSE(m_log.isEmpty());
    if (damaged) file.replace((root - 1) * 4096, 4096, QByteArray(4096, 'x'));
    if (seen == Seen::RefusedAtStart) file.chop(1024);
    m_file = file;
    data::RemoveDatabaseSideFiles(book);
    plat::fs::WriteWholeFile(book, m_file);
    plat::fs::WriteWholeFile(book + QStringLiteral("-wal"), m_log);
    if (seen == Seen::NotYet) return;
    bool refused = false;
    const QString start = data::DataFileStartFailure(refused);
    ASSERT_EQ(start.isEmpty(), seen != Seen::RefusedAtStart) << start.toStdString();
    pool.SetActive(true);
    if (seen == Seen::RefusedAtStart) return;
    // The program reads the book through its log, on the handle it keeps.
    ASSERT_EQ(DataRows(QStringLiteral("select count(*) from aa_remark where name='只在日志里'")),
              QStringList{"20"});
    if (seen != Seen::ByTheCheck) return;
    const QString told = data::CheckDataFilePages();
    ASSERT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏："))) << told.toStdString();
  }

  // The book and its log at `path` are those the kill left.
  void ExpectAsTheKillLeftThem(const QString& path) {
    EXPECT_TRUE(plat::fs::ReadWholeFile(path) == m_file) << "the book changed: " << path.toStdString();
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal"))) << "the log is gone: " << path.toStdString();
    EXPECT_TRUE(plat::fs::ReadWholeFile(path + QStringLiteral("-wal")) == m_log)
        << "the log changed: " << path.toStdString();
  }

  QByteArray m_file;
  QByteArray m_log;
};

// Where the book and its log stand after the step.
enum class Stands { AtTheBook, KeptCopy };

struct RefusingStep {
  const char* name;
  Seen seen;
  QString (*run)(DamagedBookLogTest& t);
  const char* begins;  // the answer begins so ("" for a step that succeeds)
  const char* names;   // and names the cause so
  Stands stands;
};

void PrintTo(const RefusingStep& c, std::ostream* os) { *os << c.name; }

QString ManualBackup(DamagedBookLogTest& t) {
  return backup::RunManualBackup(t.m_scratch.filePath(QStringLiteral("手动.zip")), t.m_now, DefaultSettings(),
                                 t.Transfers(), t.m_transferFiles, t.m_cancel)
      .Text();
}

QString ExitBackup(DamagedBookLogTest& t) {
  return backup::RunExitBackup(t.m_now, DefaultSettings(), t.Transfers(), t.m_transferFiles, t.m_cancel);
}

QString InitDataBackup(DamagedBookLogTest& t) {
  tools::InitDataRoutines routines = tools::DefaultInitDataRoutines();
  routines.backup = [&t] { return backup::RunBackupBeforeErase(t.m_now); };
  return tools::RunInitData(false, true, routines);
}

QString Compaction(DamagedBookLogTest&) { return data::CompactDataFile(); }

QString KeyRefresh(DamagedBookLogTest&) { return tools::RunDataMaintenance(tools::kRefreshKeys); }

QString RestoreOfABackup(DamagedBookLogTest& t) {
  const backup::ArchiveCheckResult check = backup::CheckBackupFile(t.m_zip);
  return check.message.isEmpty() ? backup::RestoreFiles(check.entries) : check.message;
}

QString DamagedBookWindow(DamagedBookLogTest& t) {
  return backup::RestoreOverDamagedBook(t.m_zip, t.m_now).failure;
}

// A compaction's work file left by a kill before its first move: the start
// judges the book before it removes the work file.
QString RecoveryAtTheStart(DamagedBookLogTest&) {
  plat::fs::WriteWholeFile(data::CompactedCopyPath(), QByteArray("cut short"));
  data::ResolveInterruptedCompaction(data::DatabasePassword());
  return QFile::exists(data::CompactedCopyPath()) ? QStringLiteral("work file left") : QString();
}

const char kDamage[] = "数据文件已损坏";
const char kCopyRefused[] = "备份的数据文件未通过检查：数据文件已损坏";

class DamagedBookLog : public DamagedBookLogTest, public ::testing::WithParamInterface<RefusingStep> {};

TEST_P(DamagedBookLog, StaysByteForByteWhateverStepLooksAtIt) {
  const RefusingStep& step = GetParam();
  Arrange(step.seen);
  if (HasFatalFailure()) return;
  const QString said = step.run(*this);
  if (*step.begins == '\0') {
    EXPECT_EQ(said, QString()) << said.toStdString();
  } else {
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(step.begins))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf8(step.names))) << said.toStdString();
  }
  if (step.stands == Stands::AtTheBook) {
    ExpectAsTheKillLeftThem(data::DataFilePath());
  } else {
    const QStringList kept = data::KeptBooks();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    ExpectAsTheKillLeftThem(kept[0]);
  }
  EXPECT_FALSE(QFile::exists(data::CompactedCopyPath())) << "a work file is left";
}

// A sound book found with the log of a killed run is checked before it is
// compacted, and the log's rows go into the compacted book.
TEST_F(DamagedBookLogTest, ASoundBookFoundWithALogIsCompactedWithTheRowsOfItsLog) {
  Arrange(Seen::AtTheStart, false);
  if (HasFatalFailure()) return;
  EXPECT_EQ(data::CompactDataFile(), data::kCompactDone)
      << LogEntries().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from aa_remark where name='只在日志里'")),
            QStringList{"20"});
  EXPECT_TRUE(data::KeptBooks().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DamagedBookLog,
    ::testing::Values(
        RefusingStep{"ManualBackup", Seen::ByTheCheck, &ManualBackup, "备份失败！", kCopyRefused,
                     Stands::AtTheBook},
        RefusingStep{"ManualBackupBeforeTheCheck", Seen::AtTheStart, &ManualBackup, "备份失败！",
                     kCopyRefused, Stands::AtTheBook},
        RefusingStep{"ExitBackup", Seen::ByTheCheck, &ExitBackup, "备份失败！", kCopyRefused,
                     Stands::AtTheBook},
        RefusingStep{"InitDataBackup", Seen::ByTheCheck, &InitDataBackup,
                     "初始化前备份数据失败，没有删除任何数据！", kCopyRefused, Stands::AtTheBook},
        RefusingStep{"Compaction", Seen::ByTheCheck, &Compaction, "压缩失败！数据文件未作改动。详细信息：",
                     kDamage, Stands::AtTheBook},
        RefusingStep{"CompactionBeforeTheCheck", Seen::AtTheStart, &Compaction,
                     "压缩失败！数据文件未作改动。详细信息：", kDamage, Stands::AtTheBook},
        RefusingStep{"KeyRefresh", Seen::ByTheCheck, &KeyRefresh, "刷新失败！数据文件未作改动。详细信息：",
                     kDamage, Stands::AtTheBook},
        RefusingStep{"Restore", Seen::ByTheCheck, &RestoreOfABackup, "", "", Stands::KeptCopy},
        RefusingStep{"RestoreBeforeTheCheck", Seen::AtTheStart, &RestoreOfABackup, "", "", Stands::KeptCopy},
        RefusingStep{"DamagedBookWindow", Seen::RefusedAtStart, &DamagedBookWindow, "", "", Stands::KeptCopy},
        RefusingStep{"RecoveryAtTheStart", Seen::NotYet, &RecoveryAtTheStart, "", "", Stands::AtTheBook}),
    [](const ::testing::TestParamInfo<RefusingStep>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backuptest
