// Every step that replaces the book (a restore, in the program and from the
// damaged-book window, a compaction, the repair of a damaged and of a sound
// book, the end of 初始化数据 and the upgrade's rewrite), as one table: against
// another program's start, without hard links, killed at each move, and on a
// full disk.
#include <sys/mount.h>

#include <cstring>

#include "RestoreEngineFixture.h"
#include "support/FolderCopied.h"

namespace backuptest {
namespace {

using backup::ArchiveCheckResult;
using backup::CheckBackupFile;
using backup::RestoreEntry;
using backup::RestoreFiles;
using backup::RestoreStep;

// ---- every step that replaces the book, against another program and a kill ---------------

using testsupport::BookMove;

// A step that replaces the book, run on the fixture's book after
// ChangeEverything(): `arrange` first gives the book the kind the step
// works on (damaged, of an earlier version); `run` runs the step, true when
// it succeeded. Its moves in the file system (BookMove) are the moments the
// tests stop it at.
struct ReplacingStep {
  const char* name;
  bool restores;  // the book then holds the backup's rows, else the rows it held
  // The book it replaces stays beside the new one under a kept name (No: none).
  data::KeepReplaced keeps;
  // The room it asks for before it starts, in books of the one it replaces
  // (a restore: the backup's book, which is smaller here): on a disk with
  // less it is refused and names the shortfall.
  int roomInBooks;
  void (*arrange)(RestoreEngineTest& t);
  bool (*run)(RestoreEngineTest& t);
  // The step as the operator pressed it, told at the next start when a kill
  // cut it short (nullptr: not told), and whether it changed the book before
  // it replaced it.
  const char* command;
  bool changedBefore;
};

void PrintTo(const ReplacingStep& c, std::ostream* os) { *os << c.name; }

// An index as it was some saves earlier: every row reads, the index lacks 40.
void StaleIndex(RestoreEngineTest& t) {
  t.PutBackStalePage(QStringLiteral("ix_probe_owner"),
                     QStringLiteral("insert into probe_a(id,owner,note) values(%1,%1,'x')"));
}

// The key counters as the refresh before the compaction of 初始化数据 leaves them.
void KeysRefreshed(RestoreEngineTest&) {
  ASSERT_EQ(tools::RunDataMaintenance(tools::kRefreshKeys), tools::kRefreshDone);
}

void EarlierPages(RestoreEngineTest& t) { t.RewriteDataFile(plat::db::kLegacyPageSize); }

bool Restore(RestoreEngineTest& t) {
  const ArchiveCheckResult check = CheckBackupFile(t.m_zip);
  t.m_said = check.message.isEmpty() ? RestoreFiles(check.entries) : check.message;
  return t.m_said.isEmpty();
}

bool Compaction(RestoreEngineTest& t) {
  t.m_said = data::CompactDataFile();
  return t.m_said == data::kCompactDone;
}

// 修复数据: a damaged book is written anew from its tables, a sound one compacted.
bool RepairOfADamagedBook(RestoreEngineTest& t) {
  t.m_said = tools::RunDataMaintenance(tools::kRepairTables);
  return t.m_said.contains(QStringLiteral("已从数据表重建"));
}

bool RepairOfASoundBook(RestoreEngineTest& t) {
  t.m_said = tools::RunDataMaintenance(tools::kRepairTables);
  return t.m_said.startsWith(tools::kRepairDone) && !t.m_said.contains(QStringLiteral("已从数据表重建"));
}

// 初始化数据 with nothing ticked: its end alone, the key refresh and the compaction.
bool InitDataEnd(RestoreEngineTest& t) {
  t.m_said = tools::RunInitData(false, false, tools::DefaultInitDataRoutines());
  return t.m_said.isEmpty();
}

bool Upgrade(RestoreEngineTest& t) {
  t.m_said.clear();
  return data::DataFileUpgrade::Run({}, [&t](const QString& text) { t.m_said += text; }) ==
         data::DataFileUpgradeResult::Upgraded;
}

bool DamagedBookRestore(RestoreEngineTest& t) {
  const backup::DamagedBookRestoreOutcome outcome = backup::RestoreOverDamagedBook(t.m_zip, t.m_now);
  t.m_said = outcome.failure;
  return outcome.failure.isEmpty() && !outcome.keptAs.isEmpty();
}

class BookReplacingStep : public RestoreEngineTest, public ::testing::WithParamInterface<ReplacingStep> {
 protected:
  // The book as the step finds it, and the rows it holds afterwards.
  void Arrange() {
    ChangeEverything();
    GetParam().arrange(*this);
    if (HasFatalFailure()) return;
    m_expected = GetParam().restores ? m_atBackup : Dump();
  }
  QStringList m_expected;
};

// Another program starting while the step holds the book, its new file ready
// under the work file's name, until that file has the book's name: it is
// told at once that the book is being replaced, and its recovery of a
// cut-short compaction leaves the book and the work files alone (before, it
// took the held book for unsound after its 15 s wait and renamed the work
// file over it).
TEST_P(BookReplacingStep, AnotherProgramsStartMeanwhileLeavesTheBookAndTheWorkFilesAlone) {
  Arrange();
  std::map<BookMove, std::string> starts;
  bool done = false;
  {
    const testsupport::BookMovesWatched watch(
        data::DataFilePath(), data::SetAsidePath(), [&starts](BookMove move) {
          if (move == BookMove::TookName) return;
          const pid_t child = ::fork();
          if (child == 0) {
            if (data::BookReplacedElsewhere() != ::getppid()) ::_exit(11);
            const data::RecoveryAction action =
                data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
            ::_exit(action == data::RecoveryAction::Busy ? 10 : 12);
          }
          starts[move] = testsupport::ChildEnd(child, std::chrono::seconds(40));
        });
    done = GetParam().run(*this);
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(starts, (std::map<BookMove, std::string>{{BookMove::SettingAside, "exit 10"},
                                                     {BookMove::TakingName, "exit 10"},
                                                     {BookMove::NamingJournal, "exit 10"}}));
  EXPECT_EQ(Dump(), m_expected);
  // Once the step is done, a start finds nothing held.
  EXPECT_EQ(data::BookReplacedElsewhere(), 0);
}

// Where the data folder's file system makes no hard links the old book is set
// aside by a copy: the book stays held through it, so a program opening the
// book meanwhile still waits, and what it answers as saved is in the book.
TEST_P(BookReplacingStep, WithoutHardLinksAProgramOpeningTheBookMeanwhileStillWaits) {
  Arrange();
  const testsupport::HardLinksRefused noLinks;
  std::unique_ptr<testsupport::BookWriter> writer;
  bool heldMeanwhile = false;
  bool done = false;
  {
    const testsupport::BookMovesWatched watch(
        data::DataFilePath(), data::SetAsidePath(), [&writer, &heldMeanwhile](BookMove move) {
          if (move == BookMove::SettingAside) {
            writer = std::make_unique<testsupport::BookWriter>(
                data::DataFilePath(), testsupport::FactoryPassword(),
                QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(99,'另一个程序','之间')"));
          } else if (move == BookMove::TakingName && writer) {
            heldMeanwhile = writer->HeldWithin(1500);
          }
        });
    done = GetParam().run(*this);
  }
  EXPECT_TRUE(done);
  EXPECT_GT(noLinks.Refused(), 0);
  ASSERT_TRUE(writer);
  ExpectAnswerAsTheBookHoldsIt(*writer, heldMeanwhile);
}

// Every row of every table of the file at `path`, read on a handle of its
// own; empty when it does not read.
QStringList RowsOf(const QString& path) {
  QStringList rows;
  try {
    plat::db::UniqueHandle db(
        plat::db::OpenKeyedHandle(path, testsupport::FactoryPassword(), plat::db::OpenMode::ReadOnly));
    for (const QString& table : plat::db::TableNames(db.get())) {
      rows << QStringLiteral("[") + table + QStringLiteral("]");
      plat::db::UniqueStatement stmt = plat::db::PrepareStatement(
          db.get(), QStringLiteral("SELECT * FROM ") + plat::db::QuotedIdentifier(table) +
                        QStringLiteral(" NOT INDEXED ORDER BY 1"));
      int rc = SQLITE_ROW;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
          row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i)));
        }
        rows << row.join(QLatin1Char('|'));
      }
      if (rc != SQLITE_DONE) return {};
    }
  } catch (const std::exception&) {
    return {};
  }
  return rows;
}

// Rows a killed run left in the book's log alone (25 rows of xt_log): the
// log's bytes, and in `rows` every row of the book with them (RowsOf). The
// book's file is left as it was, without side files; an empty log when the
// book takes no write (a damaged one).
QByteArray LogOfRowsAlone(QStringList& rows) {
  const QString book = data::DataFilePath();
  const QByteArray file = plat::fs::ReadWholeFile(book);
  QByteArray log;
  try {
    plat::db::UniqueHandle db(
        plat::db::OpenKeyedHandle(book, testsupport::FactoryPassword(), plat::db::OpenMode::ReadWrite));
    plat::db::ExecDirect(db.get(), "PRAGMA wal_autocheckpoint=0");
    for (int i = 700; i < 725; ++i) {
      plat::db::ExecDirect(
          db.get(),
          QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','只在日志里')")
              .arg(i)
              .toUtf8());
    }
    log = plat::fs::ReadWholeFile(book + QStringLiteral("-wal"));
  } catch (const std::exception&) {
    log.clear();
  }
  rows = log.isEmpty() ? QStringList() : RowsOf(book);
  plat::fs::WriteWholeFile(book, file);
  data::RemoveDatabaseSideFiles(book);
  return log;
}

// Killed as its journal takes its name, as it sets the old book aside, just
// before and just after the new file takes the book's name: the next start
// finds the book the step began with, or the one it made with the replaced
// book kept whole under its name when the step keeps it; no work file; and
// it tells the operator in one line after the login whether the step was
// done. So also after a copy of the folder (cp -r, or a stick mounted again
// in another time zone: every file another inode, an hour later), and with
// rows a killed run left in the book's log alone, which go with the book
// wherever it ends. Before, the replaced book was set aside as bak and
// renamed to its kept name only after the new file had the book's: killed
// between, the next start took bak for a compaction's leftover and deleted
// it; a kill at the journal's rename left book.replacing.new for good; the
// start said nothing of the step it had undone or found done; and after a
// copy of the folder the undo removed the kept name with the book's log.
TEST_P(BookReplacingStep, KilledAtEachMoveTheNextStartFindsEitherBookAndNoWorkFile) {
  Arrange();
  // Where the file system makes no hard links the replaced book is copied to its second name.
  for (const bool links : {true, false})
    for (const bool copied : {false, true})
      for (const BookMove killAt :
           {BookMove::NamingJournal, BookMove::SettingAside, BookMove::TakingName, BookMove::TookName}) {
        // A copy of the folder is tried where the new file or the log
        // moved last (the journal's own moments are the leftovers' tests');
        // the upgrade's rewrite is a compaction the next start does again.
        if (copied &&
            (!GetParam().command || killAt == BookMove::NamingJournal || killAt == BookMove::SettingAside)) {
          continue;
        }
        SCOPED_TRACE(std::string(links ? "" : "without hard links, ") +
                     (copied ? "the folder copied, " : "") + "killed at move " + std::to_string(int(killAt)));
        GetParam().arrange(*this);
        ASSERT_FALSE(HasFatalFailure());
        // The rows of the book the step begins with, when they read (a damaged one may not).
        QStringList before;
        try {
          before = Dump();
        } catch (const std::exception&) {
        }
        // No handle of this process may be open on the file across fork().
        ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
        // A step that keeps the book moves its log beside the kept copy
        // before the last rename; the log is written as the book is set
        // aside, past every open of the step's own. (A damaged book's log
        // is the start's look's to leave alone; the repair of a damaged
        // book stands for it here.)
        QStringList rowsWithLog;
        const bool logged = GetParam().keeps != data::KeepReplaced::No &&
                            GetParam().keeps != data::KeepReplaced::Damaged &&
                            (killAt == BookMove::TakingName || killAt == BookMove::TookName);
        const QByteArray log = logged ? LogOfRowsAlone(rowsWithLog) : QByteArray();
        const QByteArray beforeBytes = plat::fs::ReadWholeFile(data::DataFilePath());
        const QStringList beforeRows = RowsOf(data::DataFilePath());
        const QStringList keptBefore = data::KeptBooks();
        const pid_t child = ::fork();
        if (child == 0) {
          plat::db::ConnectionPool::instance().SetActive(true);
          std::optional<testsupport::HardLinksRefused> noLinks;
          if (!links) noLinks.emplace();
          bool logWritten = false;
          const testsupport::BookMovesWatched watch(
              data::DataFilePath(), data::SetAsidePath(), [killAt, &log, &logWritten](BookMove move) {
                if (move == BookMove::SettingAside && !log.isEmpty() && !logWritten) {
                  plat::fs::WriteWholeFile(data::DataFilePath() + QStringLiteral("-wal"), log);
                  logWritten = true;
                }
                if (move == killAt) ::kill(::getpid(), SIGKILL);
              });
          ::_exit(GetParam().run(*this) ? 10 : 11);
        }
        EXPECT_EQ(testsupport::ChildEnd(child, std::chrono::seconds(40)), "killed");
        if (copied) {
          ASSERT_TRUE(testsupport::CopiedAnHourLater(m_app->Path()));
        }
        // What the next start does before it opens the data file.
        QString told;
        data::ResolveInterruptedCompaction(testsupport::FactoryPassword(), &told);
        EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
        EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
        EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath() + QStringLiteral(".new")));
        // Killed just after the rename: the new file has the book's name.
        const bool replaced = killAt == BookMove::TookName;
        // The rows the log alone held are back with the book it belongs to.
        if (!log.isEmpty() && !replaced) {
          EXPECT_EQ(RowsOf(data::DataFilePath()), rowsWithLog) << "the book has its log back";
        }
        // The damaged book a step began with is still its bytes; a sound one holds its rows.
        const bool asBegun = plat::fs::ReadWholeFile(data::DataFilePath()) == beforeBytes;
        data::OpenConnectionPool();
        if (!asBegun && (log.isEmpty() || replaced)) {
          const QStringList after = Dump();
          EXPECT_TRUE(after == m_expected || (!before.isEmpty() && after == before))
              << after.join('\n').toStdString();
        }
        if (!asBegun) {
          EXPECT_EQ(DataRows(QStringLiteral("pragma quick_check")), QStringList{"ok"});
        }
        EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
        const QStringList kept = data::KeptBooks();
        const QString step = QStringLiteral("上次的【") + QString::fromUtf8(GetParam().command);
        if (!GetParam().command) {
          EXPECT_EQ(told, QString());
        } else if (!replaced) {
          EXPECT_EQ(told,
                    step + (GetParam().changedBefore ? QStringLiteral("】没有压缩数据文件，其余已完成！")
                                                     : QStringLiteral("】没有完成，数据文件未作改动！")));
        } else if (GetParam().keeps == data::KeepReplaced::No) {
          EXPECT_EQ(told, step + QStringLiteral("】已完成！"));
        } else {
          ASSERT_FALSE(kept.isEmpty());
          EXPECT_EQ(told, step + QStringLiteral("】已完成，") +
                              data::KeptBookText(kept.first(), 0,
                                                 GetParam().keeps == data::KeepReplaced::Damaged
                                                     ? QStringLiteral("损坏的数据文件")
                                                     : QStringLiteral("原数据文件")));
        }
        // Read after the login.
        data::RemoveStepMark();
        if (!replaced || GetParam().keeps == data::KeepReplaced::No) {
          EXPECT_EQ(kept, keptBefore) << "no kept copy without a new book";
          continue;
        }
        ASSERT_EQ(kept.size(), keptBefore.size() + 1) << "the replaced book is kept";
        EXPECT_EQ(kept.first().chopped(14),
                  data::KeptBookPath(GetParam().keeps, QDateTime::currentDateTime()).chopped(14));
        // Whole: the rows it held (with its log's), or the bytes of a book that did not read.
        if (!beforeRows.isEmpty()) {
          EXPECT_EQ(RowsOf(kept.first()), log.isEmpty() ? beforeRows : rowsWithLog);
        } else {
          EXPECT_EQ(plat::fs::ReadWholeFile(kept.first()), beforeBytes);
          if (!log.isEmpty()) {
            EXPECT_EQ(plat::fs::ReadWholeFile(kept.first() + QStringLiteral("-wal")), log);
          }
        }
      }
}

// A book of a few megabytes (2,000 log rows of 600 characters), so that what a
// step needs is told from what the folder holds besides.
void FillWithLogRows(RestoreEngineTest& t) {
  QStringList rows;
  for (int i = 1000; i < 3000; ++i) {
    rows << QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(%1,'出纳','%2')")
                .arg(i)
                .arg(QString(600, QLatin1Char('a' + i % 26)));
  }
  t.ExecData(rows);
}

// Leaves `free` bytes (rounded to whole 4 KiB blocks) of the file system
// holding `filler`, which takes the rest; the free bytes it then has.
qint64 LeaveFree(const QString& filler, qint64 free) {
  return testsupport::FillDiskLeaving(filler, free) ? data::DataFolderFreeBytes() : -1;
}

// On a disk too full for it (the data folder on a small tmpfs, filled up to a
// few sizes of free room) a step is refused before it writes when it has
// less room than it asks for, and answers the shortfall; one that still runs
// out ends with the book as it was, the room given back and the cause named
// ("磁盘空间不足"), never a bare "压缩失败！" or "修复失败！". With a book's
// room more than it asks for, it does its work. Before, the compaction and
// the repair answered without a cause, and a sound book's repair left the
// disk at 0 bytes free with its log.
TEST_P(BookReplacingStep, OnAFullDiskTheBookStaysAsItWasAndTheCauseIsNamed) {
  RUN_AGAIN_ON_TMPFS("size=40m");
  ASSERT_TRUE(m_app->Path().startsWith(qEnvironmentVariable(testsupport::kMountedFolderEnv)));
  FillWithLogRows(*this);
  Arrange();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  const qint64 book = QFileInfo(data::DataFilePath()).size();
  const QByteArray beforeBytes = plat::fs::ReadWholeFile(data::DataFilePath());
  const QStringList beforeRows = RowsOf(data::DataFilePath());
  plat::db::ConnectionPool::instance().SetActive(true);
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  const int asked = GetParam().roomInBooks;
  bool done = false;
  // The last room also holds the upgrade's margin for the copy's journal and indexes.
  const qint64 enough = (asked + 1) * book + 5 * 1024 * 1024;
  std::vector<qint64> rooms = {0, book / 2, asked * book - book / 4};
  for (size_t i = 0; i < rooms.size(); ++i) {
    const qint64 room = rooms[i];
    const qint64 free = LeaveFree(filler, room);
    SCOPED_TRACE("free " + std::to_string(free) + " of a book of " + std::to_string(book));
    done = GetParam().run(*this);
    if (done) {
      EXPECT_GE(room, asked * book) << "done with less room than it asks for";
      break;
    }
    EXPECT_TRUE(m_said.contains(QStringLiteral("磁盘空间不足"))) << m_said.toStdString();
    // With no room at all the engine may stop before the step can count what it needs.
    if (room > 0 && room < asked * book) {
      EXPECT_TRUE(m_said.contains(QStringLiteral("需要")))
          << "the shortfall is told: " << m_said.toStdString();
    }
    // What it asks for is what it writes: with that room (and a little for
    // the error log's lines) it does its work. Before, a sound book's repair
    // asked for three books and ran out of room between that and three and a
    // half; then it asked for twice the book (its walk's log) where the
    // compaction after it needs one.
    if (i + 1 == rooms.size() && rooms.size() == 3) {
      const QRegularExpressionMatch ask =
          QRegularExpression(QStringLiteral("需要约?\\s*(\\d+\\.\\d)\\s*MB")).match(m_said);
      rooms.push_back(ask.hasMatch() && !ask.captured(1).isEmpty()
                          ? qint64(ask.captured(1).toDouble() * 1024 * 1024) + 256 * 1024
                          : enough);
    }
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
    EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    EXPECT_EQ(data::KeptBooks(), QStringList());
    // The room is given back: what the step wrote is gone (a line or two of the error log aside).
    EXPECT_GE(data::DataFolderFreeBytes(), free - 64 * 1024);
    // Read with room for the engine's index of the log; the next size fills the disk again.
    ASSERT_TRUE(QFile::remove(filler));
    if (!beforeRows.isEmpty()) {
      EXPECT_TRUE(RowsOf(data::DataFilePath()) == beforeRows) << "the book's rows changed";
    } else {
      EXPECT_TRUE(plat::fs::ReadWholeFile(data::DataFilePath()) == beforeBytes) << "the book's bytes changed";
    }
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  EXPECT_TRUE(done) << "with a book's room more than it asks for: " << m_said.toStdString();
}

// The repair of a sound book writes what its compaction writes, and asks for
// that room alone: with room for the new book (and a little for the error
// log) it does its work, the book as it was kept beside it. Before, it first
// walked every table through a copy and asked for twice the book for that
// walk's log, so a disk with room for the rewrite refused it.
TEST_F(RestoreEngineTest, TheRepairOfASoundBookAsksForTheRoomOfItsCompactionAlone) {
  RUN_AGAIN_ON_TMPFS("size=40m");
  FillWithLogRows(*this);
  const QStringList before = Dump();
  qint64 live = 0;
  {
    plat::db::Connection connection(core::DbPoolName.Get());
    connection.Open();
    live = data::LiveBookBytes(connection.Handle());
    connection.Close();
  }
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  const qint64 free = LeaveFree(filler, live + live / 8 + 256 * 1024);
  ASSERT_LT(free, 2 * live);
  const QString said = tools::RunDataMaintenance(tools::kRepairTables);
  EXPECT_TRUE(said.startsWith(tools::kRepairDone + QStringLiteral("原数据文件已保留为")))
      << said.toStdString();
  ASSERT_TRUE(QFile::remove(filler));
  EXPECT_EQ(data::KeptBooks().size(), 1);
  EXPECT_TRUE(Dump() == before) << "the book's rows changed";
}

// A disk that another program fills while a step runs, after the step found
// the room it asks for: the step ends with the book as it was, what it wrote
// given back (the copy removed, the walk's log cut back) and the cause in the
// operator's words; the engine's ("database or disk is full") goes to the
// error log. Before, the compaction answered "压缩失败！" alone, the repair
// "修复失败！" with no cause and the disk left at 0 bytes free by the walk's
// log, and 初始化数据 showed the engine's words; then the repair whose
// compaction ran out of room answered "压缩失败！【修复数据】已重写数据表…",
// the book grown by the pages its walk had added.
TEST_F(RestoreEngineTest, ADiskFilledWhileAStepRunsLeavesTheBookAsItWasAndNamesTheCause) {
  RUN_AGAIN_ON_TMPFS("size=40m");
  FillWithLogRows(*this);
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  qint64 freeWhenFull = -1;
  // Half a megabyte left: what the step writes then fills the disk (the walk's
  // log, the copy) and is given back when it fails.
  const auto fill = [&filler, &freeWhenFull] {
    if (freeWhenFull < 0) freeWhenFull = LeaveFree(filler, 512 * 1024);
  };
  // While the copy is written, once its room was found.
  const auto fillAtCopy = [&fill](data::CompactionOptions options) {
    options.onProgress = [&fill](const QString&, int) { fill(); };
    return data::CompactDataFile(options);
  };
  const QString untouched = QStringLiteral("数据文件未作改动。详细信息：磁盘空间不足！");
  const struct {
    const char* name;
    std::function<QString()> run;
    QString answer;
  } cases[] = {
      {"compaction", [&] { return fillAtCopy({}); }, data::kCompactFailed + untouched},
      {"the journal of a compaction, the disk filled to its last block once the copy is written",
       [&] {
         data::CompactionOptions options;
         options.onStep = [&](data::CompactionStep step) {
           if (step != data::CompactionStep::CopyWritten) return;
           freeWhenFull = LeaveFree(filler, 0);
           QFile rest(filler);
           if (!rest.open(QIODevice::Append)) return;
           const QByteArray block(4096, 'f');
           while (rest.write(block) == block.size() && rest.flush()) {
           }
         };
         return data::CompactDataFile(options);
       },
       data::kCompactFailed + untouched},
      {"a sound book's repair, the disk filled while the book is checked",
       [&] {
         tools::MaintenanceOptions options;
         options.progress = [&fill](const QString&, int) { fill(); };
         return tools::RunDataMaintenance(tools::kRepairTables, options);
       },
       // the compaction's room, or the copy that runs out of it
       tools::kRepairFailed + QStringLiteral("数据文件未作改动。详细信息：磁盘空间不足")},
      {"the compaction of a sound book's repair",
       [&] {
         tools::MaintenanceOptions options;
         options.compact = fillAtCopy;
         return tools::RunDataMaintenance(tools::kRepairTables, options);
       },
       // the repair's own answer: the operator did not press 压缩数据
       tools::kRepairFailed + untouched},
      {"the business erase of 初始化数据",
       [&] {
         fill();
         return tools::RunDataMaintenance(tools::kEraseBusiness);
       },
       tools::kBusinessEraseFailed + QStringLiteral("磁盘空间不足\r\n！")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    const QStringList before = RowsOf(data::DataFilePath());
    const qint64 size = QFileInfo(data::DataFilePath()).size();
    plat::db::ConnectionPool::instance().SetActive(true);
    freeWhenFull = -1;
    const qsizetype logged = LogEntries().size();
    const QString said = c.run();
    EXPECT_TRUE(said.startsWith(c.answer)) << said.toStdString();
    ASSERT_GE(freeWhenFull, 0) << "the disk was filled while the step ran";
    // The log a rolled-back walk grew is cut back at once, not when the pool next closes.
    EXPECT_LT(QFileInfo(data::DataFilePath() + QStringLiteral("-wal")).size(), 64 * 1024);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
    EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    EXPECT_EQ(data::KeptBooks(), QStringList());
    // What the step wrote is given back (a block or two of the error log aside).
    EXPECT_GE(data::DataFolderFreeBytes(), freeWhenFull - 64 * 1024) << "what the step wrote is given back";
    // The engine's own words ("database or disk is full", "disk I/O error") are in the error log.
    EXPECT_GT(LogEntries().size(), logged);
    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_TRUE(RowsOf(data::DataFilePath()) == before) << "the book's rows changed";
    EXPECT_EQ(QFileInfo(data::DataFilePath()).size(), size) << "the book is as it was in size too";
    plat::db::ConnectionPool::instance().SetActive(true);
  }
}

// The room a step asks for counts every copy it writes: a restore's staged
// file from another file system (the staging folder on a mount of its own),
// and where the data folder makes no hard links the whole book, which is
// then set aside by a copy. Refused, the step names what it needs and what
// there is, and leaves no staged file behind. Before, the restore without
// links answered "无法保留当前数据文件（磁盘空间不足）" and kept its staged
// file until the next start, and the compaction and 初始化数据 passed their
// check and then ran out of room with a bare "磁盘空间不足！".
TEST_F(RestoreEngineTest, EveryCopyAStepWritesIsInTheRoomItAsksFor) {
  RUN_AGAIN_ON_TMPFS("size=40m");
  // A book of mostly free pages: its file is several times the pages in use. Its size.
  const auto book = [this] {
    FillWithLogRows(*this);
    ExecData({QStringLiteral("delete from xt_log where logid>=1000")});
    EXPECT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    const qint64 size = QFileInfo(data::DataFilePath()).size();
    plat::db::ConnectionPool::instance().SetActive(true);
    return size;
  };
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  const QString staging = QDir(Staging()).absolutePath();
  // The staging folder on a file system of its own (a tmpfs with room).
  const auto stagingElsewhere = [&staging] {
    QDir().mkpath(staging);
    return ::mount("tmpfs", QFile::encodeName(staging).constData(), "tmpfs", 0, "size=16m") == 0;
  };
  // The backup is staged before the disk is filled; its data file's size.
  ArchiveCheckResult staged;
  const auto stage = [this, &staged] {
    staged = CheckBackupFile(m_zip);
    return staged.entries.isEmpty() ? qint64(0) : QFileInfo(staged.entries.first().stagedPath).size();
  };
  const auto restore = [&staged] {
    return staged.message.isEmpty() ? RestoreFiles(staged.entries) : staged.message;
  };
  const struct {
    const char* name;
    bool links;
    bool stagedElsewhere;
    std::function<qint64()> free;  // enough for what the step wrote before, not for every copy
    std::function<QString()> run;
    QString refusal;
  } cases[] = {
      {"a restore without hard links", false, false, [&] { return stage(), book() / 2; }, restore,
       backup::kRestoreFailedPrefix + QStringLiteral("磁盘空间不足：恢复需要")},
      {"a compaction without hard links", false, false, [&] { return book() / 2; },
       [] { return data::CompactDataFile(); },
       data::kCompactFailed + data::kCompactUntouched + QStringLiteral("磁盘空间不足：压缩需要")},
      // Room for the new book and half the old one's copy.
      {"the repair of a sound book without hard links", false, false,
       [&] {
         const qint64 file = book();
         plat::db::Connection connection(core::DbPoolName.Get());
         connection.Open();
         const qint64 live = data::LiveBookBytes(connection.Handle());
         connection.Close();
         return live + file / 2;
       },
       [] { return tools::RunDataMaintenance(tools::kRepairTables); },
       tools::kRepairFailed + QStringLiteral("数据文件未作改动。详细信息：磁盘空间不足：修复需要")},
      {"the end of 初始化数据 without hard links", false, false, [&] { return book() * 3 / 2; },
       [] { return tools::RunInitData(false, false, tools::DefaultInitDataRoutines()); },
       tools::kInitRefused + QStringLiteral("磁盘空间不足：初始化数据需要")},
      {"a restore whose staged file lies on another file system", true, true, [&] { return stage() / 2; },
       restore, backup::kRestoreFailedPrefix + QStringLiteral("磁盘空间不足：恢复需要")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stagedElsewhere) {
      ASSERT_TRUE(stagingElsewhere()) << std::strerror(errno);
    }
    std::optional<testsupport::HardLinksRefused> noLinks;
    if (!c.links) noLinks.emplace();
    const qint64 room = c.free();
    const QStringList before = Dump();
    const qint64 free = LeaveFree(filler, room);
    const QString said = c.run();
    EXPECT_TRUE(said.startsWith(c.refusal)) << said.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("需要 \\d+\\.\\d MB，可用 \\d+\\.\\d MB！$"))
                    .match(said)
                    .hasMatch())
        << said.toStdString();
    // Nothing it wrote stays: no staged data file, no work file.
    EXPECT_EQ(QDir(staging).entryList({QStringLiteral("*_data.bak")}, QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
    EXPECT_GE(data::DataFolderFreeBytes(), free - 64 * 1024);
    noLinks.reset();
    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_TRUE(Dump() == before) << "the book's rows changed";
    if (c.stagedElsewhere) {
      // With room the staged file is copied in and restored.
      stage();
      EXPECT_EQ(restore(), QString());
      EXPECT_TRUE(Dump() == m_atBackup) << "the backup's rows are restored";
      ASSERT_EQ(::umount2(QFile::encodeName(staging).constData(), MNT_DETACH), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BookReplacingStep,
    ::testing::Values(ReplacingStep{"restore", true, data::KeepReplaced::Restore, 0, &SoundBook, &Restore,
                                    "恢复数据", false},
                      ReplacingStep{"compaction", false, data::KeepReplaced::No, 1, &SoundBook, &Compaction,
                                    "压缩数据", false},
                      ReplacingStep{"repair_of_a_damaged_book", false, data::KeepReplaced::Repair, 1,
                                    &StaleIndex, &RepairOfADamagedBook, "修复数据", false},
                      ReplacingStep{"repair_of_a_sound_book", false, data::KeepReplaced::Repair, 1,
                                    &SoundBook, &RepairOfASoundBook, "修复数据", false},
                      ReplacingStep{"end_of_init_data", false, data::KeepReplaced::No, 1, &KeysRefreshed,
                                    &InitDataEnd, "初始化数据", true},
                      ReplacingStep{"upgrade_rewrite", false, data::KeepReplaced::No, 1, &EarlierPages,
                                    &Upgrade, nullptr, false},
                      ReplacingStep{"damaged_book_restore", true, data::KeepReplaced::Damaged, 0, &CutShort,
                                    &DamagedBookRestore, "恢复数据", false}),
    [](const ::testing::TestParamInfo<ReplacingStep>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backuptest
