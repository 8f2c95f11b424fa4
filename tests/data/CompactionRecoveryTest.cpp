// A compaction stopped at any moment, by a kill or by leftovers of an older
// run: the next start finds a data file with every row under its own name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "DataFixture.h"
#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/CompactionRecovery.h"
#include "book/DataCompaction.h"
#include "book/ReplacementJournal.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/fs/FileIdentity.h"
#include "platform/fs/Files.h"
#include "support/BookLockInChild.h"
#include "support/BookMoves.h"
#include "support/ChildEnd.h"
#include "support/DbRows.h"
#include "support/FolderCopied.h"
#include "support/KillAtSync.h"
#include "support/PageSizeCopy.h"

namespace {

using data::CompactionStep;
using data::RecoveryAction;

class CompactionRecovery : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    QStringList statements;
    for (int i = 1; i <= 400; ++i) {
      statements << QStringLiteral(
                        "insert into xt_log(logid,op_name,opdate,opcontent) "
                        "values(%1,'管理员','2024-03-05 09:00:00','%2')")
                        .arg(i)
                        .arg(QString(100, QLatin1Char('y')));
    }
    statements << QStringLiteral("delete from xt_log where logid>200");
    ExecData(statements);
    m_before = Counts();
    // No handle of this process may be open on the file across fork().
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  }

  QStringList Counts() {
    QStringList counts;
    for (const QString& table : DataRows(QStringLiteral("select name from sqlite_master where type='table' "
                                                        "and name not like 'sqlite%' order by name"))) {
      counts << table + QLatin1Char('=') + DataRows(QStringLiteral("select count(*) from ") + table).value(0);
    }
    return counts;
  }
  bool Exists(const QString& name) const { return QFile::exists(AppPath(name)); }
  QString Bak() const { return AppPath(QStringLiteral("bak")); }
  QString Temp() const { return AppPath(QStringLiteral("temp.mdb")); }
  // The book's file as it was, and fifty rows written to its log alone (no
  // checkpoint): the log as they left it. The handle's close moves them into
  // the file, which is then put back as it was, without side files.
  struct RowsInTheLog {
    QByteArray fileBefore;
    QByteArray log;
  };
  RowsInTheLog RowsInTheLogAlone() {
    const QString book = m_app->DataFile();
    RowsInTheLog rows{plat::fs::ReadWholeFile(book), {}};
    QStringList inserts;
    for (int i = 500; i < 550; ++i) {
      inserts << QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','只在日志里')")
                     .arg(i);
    }
    rows.log = datatest::LogOfStatementsAlone(book, testsupport::FactoryPassword(), inserts);
    plat::fs::WriteWholeFile(book, rows.fileBefore);
    data::RemoveDatabaseSideFiles(book);
    return rows;
  }

  // What the next start does: the work files are resolved, then the data file
  // opens through its definition and holds every row.
  void ExpectNextStartFindsEveryRow() {
    data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
    EXPECT_FALSE(Exists(QStringLiteral("bak")));
    EXPECT_FALSE(Exists(QStringLiteral("temp.mdb")));
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    data::OpenConnectionPool();
    EXPECT_EQ(Counts(), m_before);
  }

  QStringList m_before;
};

// ---- a child process killed at each step --------------------------------------------------

// Runs the compaction in a forked child that kills itself with SIGKILL when
// it reaches `killAt`. Returns the child's end as text ("killed" or "exit N").
std::string CompactInChildKilledAt(CompactionStep killAt) {
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    data::CompactionOptions options;
    options.waitForConnections = std::chrono::milliseconds(0);
    options.onStep = [killAt](CompactionStep step) {
      if (step == killAt) ::kill(::getpid(), SIGKILL);
    };
    const QString result = data::CompactDataFile(options);
    _exit(result == data::kCompactDone ? 10 : 11);
  }
  return testsupport::ChildEnd(child, std::chrono::seconds(20));
}

struct KillCase {
  CompactionStep step;
  int sourcePageSize;  // the data file's before the run
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << int(c.step) << "/" << c.sourcePageSize; }

std::string KillCaseName(const ::testing::TestParamInfo<KillCase>& info) {
  static const char* const names[] = {"PoolClosed", "CopyStarted", "CopyWritten",
                                      "SetAside",   "Replaced",    "Finished"};
  return std::string(names[int(info.param.step)]) + "_" + std::to_string(info.param.sourcePageSize);
}

class CompactionKilled : public CompactionRecovery, public ::testing::WithParamInterface<KillCase> {};

TEST_P(CompactionKilled, TheNextStartOpensADataFileWithEveryRow) {
  const KillCase& c = GetParam();
  testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(), c.sourcePageSize);
  ASSERT_EQ(CompactInChildKilledAt(c.step), "killed");
  // Whatever the step, the data file's name was never absent.
  ASSERT_TRUE(QFile::exists(m_app->DataFile()));
  ExpectNextStartFindsEveryRow();
  // Until the copy took the data file's name, the data file is the one the
  // run started from; from then on it is the copy, with the new page size.
  const int expected = c.step >= CompactionStep::Replaced ? plat::db::kNewFilePageSize : c.sourcePageSize;
  EXPECT_EQ(DataRows(QStringLiteral("pragma cipher_page_size")), QStringList{QString::number(expected)});
}

std::vector<KillCase> KillCases() {
  std::vector<KillCase> cases;
  for (const int pageSize : {plat::db::kLegacyPageSize, plat::db::kNewFilePageSize}) {
    for (const CompactionStep step :
         {CompactionStep::PoolClosed, CompactionStep::CopyStarted, CompactionStep::CopyWritten,
          CompactionStep::SetAside, CompactionStep::Replaced, CompactionStep::Finished}) {
      cases.push_back({step, pageSize});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EachStep, CompactionKilled, ::testing::ValuesIn(KillCases()), KillCaseName);

TEST_F(CompactionRecovery, AnUninterruptedChildRunSucceeds) {
  // The same child without a kill: proves the runs above stopped a working compaction.
  EXPECT_EQ(CompactInChildKilledAt(static_cast<CompactionStep>(-1)), "exit 10");
  ExpectNextStartFindsEveryRow();
}

// ---- a child killed at every flush, up to the new book's first use -------------------------

// The compaction, then the first read-write open of the book it put in
// place, as the program's next query does.
bool CompactThenOpen() {
  data::CompactionOptions options;
  options.waitForConnections = std::chrono::milliseconds(0);
  const bool done = data::CompactDataFile(options) == data::kCompactDone;
  testsupport::QueryRows(core::DbPoolName, QStringLiteral("select 1"));
  return done;
}

// The book the run starts from is in rollback-journal mode, as a book of an
// earlier version is: the compaction's own open switches it to WAL, and the
// copy it puts in place must need no switch at all. Killed at any flush, the
// next start's check passes (a hot -journal is rolled back, never taken for a
// missing engine) and every row is there.
TEST_F(CompactionRecovery, KilledAtEveryFlushTheNextStartReachesTheLoginWithEveryRow) {
  for (const int pageSize : {plat::db::kLegacyPageSize, plat::db::kNewFilePageSize}) {
    int n = 1;
    int hotJournals = 0;
    for (; n < 400 && !HasFailure(); ++n) {
      SCOPED_TRACE("page size " + std::to_string(pageSize) + ", flush " + std::to_string(n));
      testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(), pageSize);
      const std::string end = testsupport::RunKilledAtSync(n, &CompactThenOpen);
      if (end != "killed") {
        EXPECT_EQ(end, "exit 10");
        break;
      }
      if (QFile::exists(m_app->DataFile() + QStringLiteral("-journal"))) ++hotJournals;
      data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
      bool damaged = false;
      EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
      data::OpenConnectionPool();
      EXPECT_EQ(Counts(), m_before);
      ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    }
    EXPECT_GT(n, 5) << "the run flushes at every step";
    EXPECT_GT(hotJournals, 0) << "some kills left the book's switch to WAL half done";
  }
}

// The compacted copy is in WAL mode and checkpointed when it takes the data
// file's name: its first read-write open writes nothing beside it.
TEST_F(CompactionRecovery, TheCompactedCopyIsPutInPlaceInWalMode) {
  testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(),
                                 plat::db::kLegacyPageSize);
  ASSERT_EQ(testsupport::FileJournalMode(m_app->DataFile(), testsupport::FactoryPassword()), "delete");
  data::CompactionOptions options;
  options.waitForConnections = std::chrono::milliseconds(0);
  QStringList sideFiles;
  std::string mode;
  options.onStep = [this, &sideFiles, &mode](CompactionStep step) {
    if (step != CompactionStep::Replaced) return;
    for (const char* side : {"-journal", "-wal", "-shm"}) {
      if (QFile::exists(m_app->DataFile() + side)) sideFiles << side;
    }
    mode = testsupport::FileJournalMode(m_app->DataFile(), testsupport::FactoryPassword());
  };
  ASSERT_EQ(data::CompactDataFile(options), data::kCompactDone);
  EXPECT_EQ(sideFiles, QStringList());
  EXPECT_EQ(mode, "wal");
}

// ---- leftovers of an interrupted run, file by file ----------------------------------------------

struct LeftoverCase {
  const char* what;
  // Arranges the folder from a sound data file; `sound` is a byte copy of it.
  std::function<void(const QString& data, const QString& bak, const QString& temp, const QByteArray& sound)>
      arrange;
  RecoveryAction action;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.what; }

class CompactionLeftovers : public CompactionRecovery, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(CompactionLeftovers, TheSoundFileKeepsTheDataFilesName) {
  const LeftoverCase& c = GetParam();
  const QByteArray sound = plat::fs::ReadWholeFile(m_app->DataFile());
  c.arrange(m_app->DataFile(), Bak(), Temp(), sound);
  EXPECT_EQ(data::ResolveInterruptedCompaction(testsupport::FactoryPassword()), c.action);
  if (c.action == RecoveryAction::RemovedWorkFiles || c.action == RecoveryAction::UndidReplacement ||
      c.action == RecoveryAction::FinishedReplacement) {
    EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), sound) << "a sound data file is never replaced";
  }
  EXPECT_EQ(LogEntries().size(), 1) << "the supporter can tell what happened";
  ExpectNextStartFindsEveryRow();
}

const QByteArray kRandomBytes = QByteArray::fromHex(
    "9f3a1c77e2b04d5186aa0f3bc95e12d47780ab34cd19ee5f0162a7b8c3d4e5f6"
    "0718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f6");

INSTANTIATE_TEST_SUITE_P(
    Cases, CompactionLeftovers,
    ::testing::Values(
        LeftoverCase{
            "stopped between the two renames of an older run: no data file",
            [](const QString& data, const QString& bak, const QString& temp, const QByteArray& sound) {
              ASSERT_TRUE(QFile::rename(data, bak));
              plat::fs::WriteWholeFile(temp, sound);
            },
            RecoveryAction::RestoredSetAside},
        LeftoverCase{"only the compacted copy is left, named by the journal once checked",
                     [](const QString& data, const QString&, const QString& temp, const QByteArray&) {
                       ASSERT_TRUE(QFile::rename(data, temp));
                       ASSERT_TRUE(data::WriteReplacementJournal(
                           {QStringLiteral("compaction"), QString(), std::nullopt}));
                     },
                     RecoveryAction::RestoredCopy},
        LeftoverCase{
            "a journaled compaction stopped before its rename: the book and its second name",
            [](const QString& data, const QString& bak, const QString& temp, const QByteArray& sound) {
              ASSERT_TRUE(data::WriteReplacementJournal({QStringLiteral("compaction"), "bak", std::nullopt}));
              ASSERT_TRUE(QFile::link(data, bak));
              plat::fs::WriteWholeFile(temp, sound);
            },
            RecoveryAction::UndidReplacement},
        LeftoverCase{
            "a journaled compaction stopped after its rename",
            [](const QString& data, const QString& bak, const QString&, const QByteArray&) {
              ASSERT_TRUE(data::WriteReplacementJournal({QStringLiteral("compaction"), "bak", std::nullopt}));
              ASSERT_TRUE(QFile::link(data, bak));
            },
            RecoveryAction::FinishedReplacement},
        LeftoverCase{"a half-written copy beside the data file",
                     [](const QString&, const QString&, const QString& temp, const QByteArray& sound) {
                       plat::fs::WriteWholeFile(temp, sound.left(sound.size() / 2));
                     },
                     RecoveryAction::RemovedWorkFiles},
        LeftoverCase{"a damaged set-aside file beside the data file",
                     [](const QString&, const QString& bak, const QString&, const QByteArray&) {
                       plat::fs::WriteWholeFile(bak, kRandomBytes);
                     },
                     RecoveryAction::RemovedWorkFiles},
        LeftoverCase{"an empty data file, the old one set aside",
                     [](const QString& data, const QString& bak, const QString&, const QByteArray&) {
                       ASSERT_TRUE(QFile::rename(data, bak));
                       plat::fs::WriteWholeFile(data, QByteArray());
                     },
                     RecoveryAction::RestoredSetAside},
        LeftoverCase{
            "no data file, a damaged set-aside file and a journaled copy",
            [](const QString& data, const QString& bak, const QString& temp, const QByteArray&) {
              ASSERT_TRUE(QFile::rename(data, temp));
              plat::fs::WriteWholeFile(bak, kRandomBytes);
              ASSERT_TRUE(data::WriteReplacementJournal({QStringLiteral("compaction"), "bak", std::nullopt}));
            },
            RecoveryAction::RestoredCopy}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The sound file takes the book's name while the book is held against every
// other program, whether the start runs the recovery or a step of this
// program that holds the book already. Before, the step's recovery let the
// hold go with the close of its look at the book and renamed without it.
TEST_F(CompactionRecovery, NoOtherProgramTakesTheBookWhileTheSoundFileTakesItsName) {
  const struct {
    const char* name;
    std::function<void()> run;
  } callers[] = {
      {"the start", [] { data::ResolveInterruptedCompaction(testsupport::FactoryPassword()); }},
      {"a compaction", [] { EXPECT_EQ(data::CompactDataFile(), data::kCompactDone); }},
  };
  for (const auto& caller : callers) {
    SCOPED_TRACE(caller.name);
    // The old book set aside, and an empty file in its place (an older
    // version's compaction cut short between its renames).
    ASSERT_TRUE(QFile::rename(m_app->DataFile(), Bak()));
    plat::fs::WriteWholeFile(m_app->DataFile(), QByteArray());
    QList<bool> takenElsewhere;
    {
      const testsupport::BookMovesWatched watch(m_app->DataFile(), Bak(),
                                                [this, &takenElsewhere](testsupport::BookMove move) {
                                                  if (move != testsupport::BookMove::TakingName) return;
                                                  const testsupport::BookLockInChild other(m_app->DataFile());
                                                  takenElsewhere << other.Held();
                                                });
      caller.run();
    }
    EXPECT_FALSE(takenElsewhere.isEmpty());
    EXPECT_FALSE(takenElsewhere.contains(true)) << "another program took the book at a rename";
    ExpectNextStartFindsEveryRow();
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  }
}

TEST_F(CompactionRecovery, WithoutASoundFileNothingIsTouched) {
  ASSERT_TRUE(QFile::remove(m_app->DataFile()));
  plat::fs::WriteWholeFile(Bak(), kRandomBytes);
  plat::fs::WriteWholeFile(Temp(), QByteArray());
  EXPECT_EQ(data::ResolveInterruptedCompaction(testsupport::FactoryPassword()), RecoveryAction::NoSoundFile);
  EXPECT_FALSE(QFile::exists(m_app->DataFile()));
  EXPECT_EQ(plat::fs::ReadWholeFile(Bak()), kRandomBytes) << "kept for the supporter";
  EXPECT_TRUE(Exists(QStringLiteral("temp.mdb")));
}

// A book at the name that is not sound, a sound bak beside it and only a
// journal that a kill kept from its name (nothing was moved): no start can
// tell the book from one damaged another way, nor bak from an older run's.
// The book stays byte for byte for the damaged-book window, bak goes among
// the backups that window offers, and the operator reads both. Before, bak
// was put in place and the book, with the rows only it held, deleted, told
// as "数据文件未作改动".
TEST_F(CompactionRecovery, AnUnsoundBookIsNeverDeletedForAnOlderCopy) {
  const QByteArray sound = plat::fs::ReadWholeFile(m_app->DataFile());
  const QByteArray unsound = kRandomBytes.repeated(64);
  plat::fs::WriteWholeFile(Bak(), sound);
  plat::fs::WriteWholeFile(m_app->DataFile(), unsound);
  plat::fs::WriteWholeFile(Temp(), sound);
  ASSERT_TRUE(
      data::WriteReplacementJournal({QStringLiteral("damaged"), QStringLiteral("x.mdb.损坏_20260105090000"),
                                     data::NewFileMarkOf(Temp()), QStringLiteral("恢复数据")}));
  ASSERT_TRUE(QFile::rename(data::ReplacementJournalPath(), data::ReplacementJournalPath() + ".new"));

  QString told;
  EXPECT_EQ(data::ResolveInterruptedCompaction(testsupport::FactoryPassword(), &told),
            RecoveryAction::OfferedSetAside);
  EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), unsound) << "the book is never deleted";
  const QFileInfoList offered =
      QDir(AppPath(QStringLiteral("自动备份数据"))).entryInfoList({QStringLiteral("*.bak")}, QDir::Files);
  ASSERT_EQ(offered.size(), 1);
  EXPECT_EQ(plat::fs::ReadWholeFile(offered.first().absoluteFilePath()), sound);
  EXPECT_EQ(told,
            QStringLiteral("上次的【恢复数据】没有完成，数据文件未作改动！数据文件旁较早的一份数据文件已放入"
                           "【自动备份数据】，名为【") +
                offered.first().fileName() + QStringLiteral("】，可以用【恢复数据】选用！"));
  EXPECT_FALSE(Exists(QStringLiteral("bak")));
  EXPECT_FALSE(Exists(QStringLiteral("temp.mdb")));
  EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath() + ".new"));
  // The next start finds the book as it was and no work file: nothing more is done.
  EXPECT_EQ(data::ResolveInterruptedCompaction(testsupport::FactoryPassword()), RecoveryAction::Nothing);
  EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), unsound);
}

// A restore's staged file lies as temp.mdb before its check; killed then,
// over a damaged book, no journal names it. The next start never puts it in
// place: it may be a damaged archive's book, and the damaged book at the name
// is the operator's only copy of it.
TEST_F(CompactionRecovery, ACopyNoCheckPassedNeverTakesTheBooksName) {
  const QByteArray sound = plat::fs::ReadWholeFile(m_app->DataFile());
  const QByteArray damaged = kRandomBytes.repeated(64);
  const struct {
    const char* name;
    bool journal;  // a journal left over that vouches for another file than this temp.mdb
  } cases[] = {{"no journal", false}, {"a journal of another new file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::fs::WriteWholeFile(Temp(), sound);
    plat::fs::WriteWholeFile(m_app->DataFile(), damaged);
    if (c.journal) {
      const QString other = AppPath(QStringLiteral("other.mdb"));
      plat::fs::WriteWholeFile(other, sound);
      ASSERT_TRUE(
          data::WriteReplacementJournal({QStringLiteral("restore"), QString(), data::NewFileMarkOf(other)}));
    }
    data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
    EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), damaged);
    EXPECT_TRUE(Exists(QStringLiteral("temp.mdb")));
  }
}

// A restore over a damaged book moves the book's log (rows its file does not
// hold yet) beside the kept copy before the rename. Killed before the rename,
// the next start gives the log back to the book it belongs to, whatever the
// work files' identity and times now read (a copy of the folder, a stick
// mounted again in another time zone): none of those rows is lost with the
// book left as it was. Before, the log went back only while temp.mdb still
// read as the journal's new file; after a copy the undo removed the kept
// name with the log and said "数据文件未作改动".
TEST_F(CompactionRecovery, AKilledRestoreGivesTheBookBackItsLog) {
  const QString book = m_app->DataFile();
  const auto [fileBefore, log] = RowsInTheLogAlone();
  ASSERT_FALSE(log.isEmpty());
  for (const bool copied : {false, true}) {
    SCOPED_TRACE(copied ? "the folder copied" : "as the kill left it");
    const QString kept =
        data::KeptBookPath(data::KeepReplaced::Damaged, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ASSERT_TRUE(QFile::link(book, kept));
    plat::fs::WriteWholeFile(kept + QStringLiteral("-wal"), log);
    plat::fs::WriteWholeFile(Temp(), fileBefore);
    ASSERT_TRUE(data::WriteReplacementJournal({QStringLiteral("damaged"), QFileInfo(kept).fileName(),
                                               data::NewFileMarkOf(Temp()), QStringLiteral("恢复数据")}));
    if (copied) {
      ASSERT_TRUE(testsupport::CopiedAnHourLater(m_app->Path()));
    }

    QString told;
    EXPECT_EQ(data::ResolveInterruptedCompaction(testsupport::FactoryPassword(), &told),
              RecoveryAction::UndidReplacement);
    EXPECT_EQ(told, QStringLiteral("上次的【恢复数据】没有完成，数据文件未作改动！"));
    EXPECT_FALSE(QFile::exists(kept)) << "the book is as it was: no kept copy";
    EXPECT_FALSE(QFile::exists(kept + QStringLiteral("-wal")));
    data::OpenConnectionPool();
    EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_log where opcontent='只在日志里'")),
              QStringList{"50"});
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    plat::fs::WriteWholeFile(book, fileBefore);
    data::RemoveDatabaseSideFiles(book);
  }
}

// The same log, and a replacement that fails once the log should go beside
// the kept copy: a folder of that name is in the way (the log cannot go, and
// the book is not replaced at all), or the last move fails with the log
// already there (it comes back before the kept copy goes with its side
// files). Either way no row the log alone holds is lost.
TEST_F(CompactionRecovery, AReplacementThatFailsWithTheLogBesideTheKeptCopyLeavesTheBookItsLog) {
  const struct {
    const char* name;
    bool inTheWay;  // else the last move fails
    data::ReplacementFailure failure;
  } cases[] = {{"the kept copy's log in the way", true, data::ReplacementFailure::SetAside},
               {"the last move fails", false, data::ReplacementFailure::Move}};
  const QString book = m_app->DataFile();
  const auto [fileBefore, log] = RowsInTheLogAlone();
  ASSERT_FALSE(log.isEmpty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::fs::WriteWholeFile(book + QStringLiteral("-wal"), log);
    plat::fs::WriteWholeFile(Temp(), fileBefore);
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 0));
    const QString kept = data::KeptBookPath(data::KeepReplaced::Damaged, at);
    if (c.inTheWay) {
      ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("-wal/in-the-way")));
    }
    bool logBesideTheKeptCopy = false;
    {
      data::BookReplacement replacement(std::chrono::milliseconds(0), data::PoolAtTake::NotOpen);
      ASSERT_EQ(replacement.Take(), QString());
      data::BookReplacementPlan plan;
      plan.newFile = Temp();
      plan.keep = data::KeepReplaced::Damaged;
      plan.keptAt = at;
      if (!c.inTheWay) {
        plan.move = [&](const QString&, const QString&) {
          logBesideTheKeptCopy = plat::fs::ReadWholeFile(kept + QStringLiteral("-wal")) == log;
          errno = EIO;
          return false;
        };
      }
      EXPECT_FALSE(replacement.Replace(plan));
      EXPECT_EQ(replacement.Failure(), c.failure);
      EXPECT_EQ(replacement.KeptAs(), QString());
    }
    if (!c.inTheWay) {
      EXPECT_TRUE(logBesideTheKeptCopy) << "the move failed with the log beside the kept copy";
    }
    ASSERT_TRUE(QFile::exists(book + QStringLiteral("-wal"))) << "the log is back beside the book";
    EXPECT_EQ(plat::fs::ReadWholeFile(book + QStringLiteral("-wal")), log);
    EXPECT_FALSE(QFile::exists(kept)) << "no kept copy of a book that was not replaced";
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    EXPECT_TRUE(QFile::exists(Temp())) << "the new file is left where it was";
    if (c.inTheWay) {
      ASSERT_TRUE(QDir(kept + QStringLiteral("-wal")).removeRecursively());
    } else {
      EXPECT_FALSE(QFile::exists(kept + QStringLiteral("-wal")));
    }
    data::RemoveDatabaseFile(Temp());
    data::OpenConnectionPool();
    EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_log where opcontent='只在日志里'")),
              QStringList{"50"});
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    plat::fs::WriteWholeFile(book, fileBefore);
    data::RemoveDatabaseSideFiles(book);
  }
}

// ---- leftovers a kill or a remount makes of a journaled step -----------------------------------

// A restore's leftovers as a kill, a remount of a FAT or exFAT folder (the
// device and inode of every file change) or a kill of the start's own
// recovery leave them: the start puts the book back, removes every work file
// and tells the operator in one line. Before, a journal whose new file had
// another device or inode took the untouched book for a finished restore and
// left the half-written copy of the kept name for good; a journal killed
// before its rename stayed as book.replacing.new; and a kept name that was
// the book's own file stayed as a kept book, changed by every save.
struct JournaledLeftover {
  const char* what;
  void (*arrange)(const QString& book, const QString& kept, const QString& temp);
  RecoveryAction action;
  bool keptStays;  // the kept name is a copy of the replaced book and stays
};

void PrintTo(const JournaledLeftover& c, std::ostream* os) { *os << c.what; }

// The restore's journal, its new file named by what a remount leaves of it.
void JournalOfARestore(const QString& kept, const QString& temp, dev_t deviceShift, ino_t inodeShift) {
  std::optional<data::NewFileMark> mark = data::NewFileMarkOf(temp);
  ASSERT_TRUE(mark);
  mark->file.device += deviceShift;
  mark->file.inode += inodeShift;
  ASSERT_TRUE(data::WriteReplacementJournal(
      {QStringLiteral("restore"), QFileInfo(kept).fileName(), mark, QStringLiteral("恢复数据")}));
}

// Killed as the book was copied to its kept name (no hard links there).
void KilledCopyingAside(const QString& book, const QString& kept, const QString& temp, dev_t device,
                        ino_t inode) {
  plat::fs::WriteWholeFile(temp, plat::fs::ReadWholeFile(book));
  JournalOfARestore(kept, temp, device, inode);
  plat::fs::WriteWholeFile(kept + QStringLiteral(".copying"), plat::fs::ReadWholeFile(book).left(8192));
}

class JournaledLeftovers : public CompactionRecovery,
                           public ::testing::WithParamInterface<JournaledLeftover> {};

TEST_P(JournaledLeftovers, TheBookIsPutBackEveryWorkFileGoesAndTheOperatorIsTold) {
  const JournaledLeftover& c = GetParam();
  const QString book = m_app->DataFile();
  const QByteArray before = plat::fs::ReadWholeFile(book);
  const QString kept =
      data::KeptBookPath(data::KeepReplaced::Restore, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
  c.arrange(book, kept, Temp());
  ASSERT_FALSE(HasFatalFailure());
  QString told;
  EXPECT_EQ(data::ResolveInterruptedCompaction(testsupport::FactoryPassword(), &told), c.action);
  if (c.action == RecoveryAction::FinishedReplacement) {
    EXPECT_EQ(told, QStringLiteral("上次的【恢复数据】已完成，") + data::KeptBookText(kept, 0));
  } else {
    EXPECT_EQ(told, QStringLiteral("上次的【恢复数据】没有完成，数据文件未作改动！"));
    EXPECT_EQ(plat::fs::ReadWholeFile(book), before);
  }
  EXPECT_EQ(data::KeptBooks(), c.keptStays ? QStringList{kept} : QStringList());
  EXPECT_FALSE(QFile::exists(kept + QStringLiteral(".copying")));
  EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath() + QStringLiteral(".new")));
  const QString log = LogEntries().join(QLatin1Char('\n'));
  EXPECT_TRUE(log.contains(QStringLiteral("restore"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("compaction"))) << log.toStdString();
  ExpectNextStartFindsEveryRow();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournaledLeftovers,
    ::testing::Values(JournaledLeftover{"killed copying the kept name",
                                        [](const QString& book, const QString& kept, const QString& temp) {
                                          KilledCopyingAside(book, kept, temp, 0, 0);
                                        },
                                        RecoveryAction::UndidReplacement, false},
                      JournaledLeftover{"the same after a USB stick moved to another port (another device)",
                                        [](const QString& book, const QString& kept, const QString& temp) {
                                          KilledCopyingAside(book, kept, temp, 7, 0);
                                        },
                                        RecoveryAction::UndidReplacement, false},
                      JournaledLeftover{"the same after a remount (another device and inode)",
                                        [](const QString& book, const QString& kept, const QString& temp) {
                                          KilledCopyingAside(book, kept, temp, 7, 5);
                                        },
                                        RecoveryAction::UndidReplacement, false},
                      JournaledLeftover{"killed before the last rename after a remount, the kept copy whole",
                                        [](const QString& book, const QString& kept, const QString& temp) {
                                          plat::fs::WriteWholeFile(temp, plat::fs::ReadWholeFile(book));
                                          JournalOfARestore(kept, temp, 7, 5);
                                          plat::fs::WriteWholeFile(kept, plat::fs::ReadWholeFile(book));
                                        },
                                        RecoveryAction::UndidReplacement, false},
                      JournaledLeftover{
                          "the start's recovery killed as it removed the kept name, one file with the book",
                          [](const QString& book, const QString& kept, const QString& temp) {
                            plat::fs::WriteWholeFile(temp, plat::fs::ReadWholeFile(book));
                            JournalOfARestore(kept, temp, 0, 0);
                            ASSERT_TRUE(QFile::link(book, kept));
                            data::RemoveDatabaseFile(temp);
                          },
                          RecoveryAction::UndidReplacement, false},
                      JournaledLeftover{"killed between the journal's write and its rename",
                                        [](const QString&, const QString& kept, const QString& temp) {
                                          plat::fs::WriteWholeFile(temp, QByteArray(4096, 'x'));
                                          JournalOfARestore(kept, temp, 0, 0);
                                          ASSERT_TRUE(QFile::rename(
                                              data::ReplacementJournalPath(),
                                              data::ReplacementJournalPath() + QStringLiteral(".new")));
                                        },
                                        RecoveryAction::RemovedWorkFiles, false},
                      JournaledLeftover{"killed after the last rename",
                                        [](const QString& book, const QString& kept, const QString& temp) {
                                          plat::fs::WriteWholeFile(temp, plat::fs::ReadWholeFile(book));
                                          JournalOfARestore(kept, temp, 0, 0);
                                          plat::fs::WriteWholeFile(kept, plat::fs::ReadWholeFile(book));
                                          data::RemoveDatabaseFile(temp);
                                        },
                                        RecoveryAction::FinishedReplacement, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- the owner's hold through a look at the book -------------------------------------------

// A look opens and closes a handle of this program on the book, which drops
// every lock of the process on it. When the look throws, the owner takes the
// hold again before the error passes on, or answers that it holds nothing;
// before, Held() went on answering true with the lock gone, and a
// compaction's clean-up ran unheld.
TEST_F(CompactionRecovery, AfterALookThatThrowsTheOwnerKnowsWhetherItHoldsTheBook) {
  const struct {
    const char* name;
    bool takenMeanwhile;  // another program takes the book between the handle's close and the throw
  } cases[] = {{"nobody else", false}, {"another program meanwhile", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data::BookReplacement book(std::chrono::milliseconds(0), data::PoolAtTake::NotOpen);
    ASSERT_EQ(book.Take(), QString());
    std::optional<testsupport::BookLockInChild> other;
    EXPECT_THROW(book.Look([&] {
      plat::db::CloseHandle(plat::db::OpenKeyedHandle(m_app->DataFile(), testsupport::FactoryPassword(),
                                                      plat::db::OpenMode::ReadOnly));
      if (c.takenMeanwhile) other.emplace(m_app->DataFile());
      throw plat::DbError(QStringLiteral("the look failed"));
    }),
                 plat::DbError);
    EXPECT_EQ(book.Held(), !c.takenMeanwhile);
    if (c.takenMeanwhile) {
      ASSERT_TRUE(other);
      EXPECT_TRUE(other->Held());
    } else {
      // The hold is real: another program cannot take the book.
      const testsupport::BookLockInChild probe(m_app->DataFile());
      EXPECT_FALSE(probe.Held());
    }
    other.reset();
    book.Finish();
  }
}

// The look stamps the book as it leaves it (LookLeft, its handle still open
// and holding the engine's lock): a change made by another program after
// that, before the hold is taken again, is seen, and nothing is held.
TEST_F(CompactionRecovery, AChangeAfterTheLookLeftTheBookIsSeen) {
  data::BookReplacement book(std::chrono::milliseconds(0), data::PoolAtTake::NotOpen);
  ASSERT_EQ(book.Take(), QString());
  const QString refused = book.Look([&] {
    plat::db::CloseHandle(plat::db::OpenKeyedHandle(m_app->DataFile(), testsupport::FactoryPassword(),
                                                    plat::db::OpenMode::ReadOnly));
    book.LookLeft();
    // Another program writes the book in the moment before the hold is back.
    const pid_t child = ::fork();
    if (child == 0) {
      QFile file(m_app->DataFile());
      const bool ok = file.open(QIODevice::ReadWrite) && file.seek(file.size()) &&
                      file.write(QByteArray(4096, 'z')) == 4096 && file.flush();
      ::_exit(ok ? 10 : 11);
    }
    EXPECT_EQ(testsupport::ChildEnd(child, std::chrono::seconds(10)), "exit 10");
  });
  EXPECT_FALSE(refused.isEmpty());
  EXPECT_FALSE(book.Held());
  book.Finish();
}

}  // namespace
