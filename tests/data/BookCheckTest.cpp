// The check of every page after the login and the rule that keeps a restore,
// a compaction and the data initialisation off a book another program holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <memory>
#include <thread>

#include "DataFixture.h"
#include "book/BookCheck.h"
#include "book/BookDamage.h"
#include "book/BookRepair.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "data/PlannerStatistics.h"
#include "platform/db/BookHolders.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "support/BookHolder.h"
#include "support/ChildEnd.h"
#include "support/KillAtSync.h"
#include "support/PageSizeCopy.h"
#include "support/StalePage.h"

namespace {

// What every save answers on a book the check refused: what the notice names, and the way out.
QString Refusal(const QString& what, const QString& wayOut) {
  return QStringLiteral("数据文件已损坏：") + what + QStringLiteral("。本软件不再保存数据！") + wayOut;
}
const QString kDamagedPage = QStringLiteral("数据文件中有页面已损坏");

class BookCheck : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    QStringList statements;
    for (int i = 1; i <= 2000; ++i) {
      statements << QStringLiteral(
                        "insert into xt_log(logid,op_name,opdate,opcontent) values(%1,'管理员',"
                        "'2024-03-05 09:00:00','%2')")
                        .arg(i)
                        .arg(QString(100, QLatin1Char('x')));
    }
    ExecData(statements);
    // As the book lies with no program running.
    plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  void TearDown() override {
    plat::db::ClearWriteRefusals();
    DataTest::TearDown();
  }
  // Overwrites one page near the end of the book, where the log rows lie.
  void DamageAPage() {
    const QString path = data::DataFilePath();
    const qint64 pages = QFileInfo(path).size() / 4096;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((pages - 3) * 4096));
    file.write(QByteArray(4096, '\x33'));
  }
  // Every committed page in the file, the log emptied, no handle open.
  void Checkpoint() {
    {
      plat::db::Connection c(core::DbPoolName);
      plat::db::ExecDirect(c.Handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  // The cause a save answers with, "" when it went through.
  QString SaveFailure() {
    try {
      ExecData({QStringLiteral("update xt_log set opcontent='y' where logid=1")});
      return QString();
    } catch (const std::exception& e) {
      const QString cause = plat::db::StorageFailureCause(e);
      return cause.isEmpty() ? QStringLiteral("not refused: ") + QString::fromUtf8(e.what()) : cause;
    }
  }
};

TEST_F(BookCheck, ADamagedPageIsSaidLoggedAndTheBookTakesNoMoreSaves) {
  DamageAPage();
  // What the start looks at still passes: only the check of every page finds it.
  bool damaged = true;
  EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
  ASSERT_EQ(SaveFailure(), QString()) << "the damage goes unseen until the pages are read";
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  plat::db::ConnectionPool::instance().SetActive(true);

  const QString told = data::CheckDataFilePages();
  EXPECT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏："))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("【恢复数据】")));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[Main_10003]"))) << log[0].toStdString();

  const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
  EXPECT_EQ(SaveFailure(), Refusal(kDamagedPage, data::DamageWayOutAfterLogin(data::BookDamage())));
  // The planner statistics leave it alone too.
  EXPECT_FALSE(data::PlannerStatistics::Ensure());
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  plat::db::ConnectionPool::instance().SetActive(true);
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
}

// A lost write: a page put back as it was 40 saves earlier. Every page reads
// and every b-tree walks; only an index matched against its table shows that
// the book no longer agrees with itself. A stale page that leaves the book
// consistent is no damage.
TEST_F(BookCheck, APageAsItWasSavesEarlierIsToldOnlyWhenTheBookDisagreesWithItself) {
  struct Case {
    const char* page;
    const char* save;  // %1: the save's number
    bool damage;
    const char* told;    // what the notice says of it
    const char* wayOut;  // where the notice and every refused save send the operator
  };
  const Case cases[] = {
      {"ix_probe_owner", "insert into probe_a(id,owner,note) values(%1,%1,'x')", true,
       "索引与数据表中的记录不一致",
       "请用【修复数据】重建索引；修复不了时，请用【恢复数据】恢复最近一次的备份！"},
      // The table's page as it was: its index lists 40 rows the table lost,
      // which no rebuilt index brings back: a save is not sent to the repair,
      // which refuses such a book.
      {"probe_a", "insert into probe_a(id,owner,note) values(%1,%1,'x')", true, "其他数据少了 40 条记录",
       "【修复数据】找不回丢失的记录，请用【恢复数据】恢复最近一次的备份！"},
      {"probe_a", "update probe_a set note='save %1' where id=1", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    plat::db::ClearWriteRefusals();
    ExecData({QStringLiteral("drop table if exists probe_a"),
              QStringLiteral("create table probe_a(id integer primary key, owner integer, note text)"),
              QStringLiteral("create index ix_probe_owner on probe_a(owner)"),
              // Two more indexes list every row: which side is stale is known.
              QStringLiteral("create index ix_probe_id_owner on probe_a(id, owner)"),
              QStringLiteral("create index ix_probe_owner_id on probe_a(owner, id)"),
              QStringLiteral("insert into probe_a(id,owner,note) values(1,1,'first')")});
    const QString path = data::DataFilePath();
    const QString older = path + QStringLiteral(".older");
    QFile::remove(older);
    Checkpoint();
    ASSERT_TRUE(QFile::copy(path, older));
    for (int i = 2; i <= 41; ++i) ExecData({QString::fromUtf8(c.save).arg(i)});
    Checkpoint();
    testsupport::PutBackRootPage(path, older, data::DatabasePassword(), QString::fromUtf8(c.page));
    plat::db::ConnectionPool::instance().SetActive(true);

    // Every page reads and walks as sound.
    EXPECT_NO_THROW(plat::db::CheckDatabaseFile(path, data::DatabasePassword(), data::DataFileTables(),
                                                plat::db::CheckDepth::Quick));
    const QString told = data::CheckDataFilePages();
    if (c.damage) {
      const QString wayOut = QString::fromUtf8(c.wayOut);
      EXPECT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏：") + QString::fromUtf8(c.told) +
                                  QStringLiteral("。\n") + wayOut))
          << told.toStdString();
      EXPECT_TRUE(LogEntries().join(QString()).contains(QStringLiteral("ix_probe_owner")));
      EXPECT_EQ(SaveFailure(), Refusal(QString::fromUtf8(c.told), wayOut));
    } else {
      EXPECT_EQ(told, QString());
      EXPECT_EQ(SaveFailure(), QString());
      EXPECT_EQ(DataRows(QStringLiteral("select note from probe_a where id=1")), QStringList{"first"});
    }
  }
}

TEST_F(BookCheck, ASoundBookPassesAndAStoppedCheckSaysNothing) {
  EXPECT_EQ(data::CheckDataFilePages(), QString());
  DamageAPage();
  EXPECT_EQ(data::CheckDataFilePages([] { return true; }), QString());
  EXPECT_EQ(SaveFailure(), QString());
  EXPECT_TRUE(LogEntries().isEmpty()) << LogEntries().join(QLatin1Char('\n')).toStdString();
}

// A whole page appended to the book is seen at the start even with an empty
// log beside it (as the engine leaves one): only a log with frames may hold
// pages the header does not count yet.
TEST_F(BookCheck, APageAppendedBesideAnEmptyLogFailsTheStart) {
  const QString path = data::DataFilePath();
  QFile book(path);
  ASSERT_TRUE(book.open(QIODevice::Append));
  ASSERT_EQ(book.write(QByteArray(4096, '\0')), 4096);
  book.close();
  QFile wal(path + QStringLiteral("-wal"));
  ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
  wal.close();
  ASSERT_EQ(QFileInfo(wal.fileName()).size(), 0);

  bool damaged = false;
  const QString cause = data::DataFileStartFailure(damaged);
  EXPECT_TRUE(damaged);
  EXPECT_TRUE(cause.contains(QStringLiteral("header counts"))) << cause.toStdString();
}

// A book in rollback-journal mode (as an earlier version left it) killed in
// its first read-write open, while the engine switches it to WAL: a -journal
// lies beside it, hot from the second flush on. The start rolls it back and
// passes; the operator never reads that the engine is missing.
TEST_F(BookCheck, AHotJournalBesideTheBookIsRolledBackAtTheStart) {
  const QString path = data::DataFilePath();
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  int journals = 0;
  for (int n = 1; n < 20 && !HasFailure(); ++n) {
    SCOPED_TRACE("flush " + std::to_string(n));
    testsupport::RewriteAtPageSize(path, data::DatabasePassword(), plat::db::kNewFilePageSize);
    const std::string end = testsupport::RunKilledAtSync(n, [&path] {
      plat::db::CloseHandle(
          plat::db::OpenKeyedHandle(path, data::DatabasePassword(), plat::db::OpenMode::ReadWrite));
      return true;
    });
    if (end != "killed") break;
    if (QFile::exists(path + QStringLiteral("-journal"))) ++journals;
    bool damaged = true;
    EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
    EXPECT_FALSE(damaged);
    plat::db::ConnectionPool::instance().SetActive(true);
    EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_log")), QStringList{"2000"});
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  }
  EXPECT_GT(journals, 0);
}

// Another program replaces the book again and again with sound books of two
// lengths while starts look at it: through the one owner of the book, which
// holds it a few milliseconds each time (as a restore or a compaction does),
// and by a bare rename (a program that takes no hold). A replacement that
// took the book just after a start's first look and put its file in place
// during the start's check made the length and the header come from two
// files: "cut short" of a sound book, and the start then offered to restore
// an archive over it. Now the start holds the book across its check, and a
// look whose file changed under it is busy, never damage.
TEST_F(BookCheck, AReplacementInAnotherProgramDuringTheStartsCheckIsNeverTakenForDamage) {
  const QString path = data::DataFilePath();
  const QString shorter = AppPath(QStringLiteral("shorter.mdb"));
  const QString longer = AppPath(QStringLiteral("longer.mdb"));
  Checkpoint();
  ASSERT_TRUE(QFile::copy(path, shorter));
  ExecData(
      {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1500) "
                      "INSERT INTO xt_log(logid,op_name,opcontent) SELECT 10000+i,'出纳',"
                      "printf('%0300d',i) FROM n")});
  Checkpoint();
  ASSERT_TRUE(QFile::copy(path, longer));
  ASSERT_NE(QFileInfo(shorter).size(), QFileInfo(longer).size());
  // No handle of this process may be open on the file across fork().
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));

  for (const bool owner : {true, false}) {
    SCOPED_TRACE(owner ? "through the owner" : "by a bare rename");
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t child = fork();
    if (child == 0) {
      ::close(stop[1]);
      int replaced = 0;
      for (int i = 0;; ++i) {
        pollfd ended{stop[0], POLLIN, 0};
        if (::poll(&ended, 1, 0) > 0) break;
        const QString next = AppPath(QStringLiteral("next.mdb"));
        QFile::remove(next);
        if (!QFile::copy(i % 2 ? shorter : longer, next)) _exit(2);
        if (!owner) {
          if (::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0)
            ++replaced;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        data::BookReplacement book(std::chrono::milliseconds(0), data::PoolAtTake::NotOpen);
        if (!book.Take().isEmpty()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        // As long as a restore stages its file while it holds the book.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        data::BookReplacementPlan plan;
        plan.newFile = next;
        plan.keep = data::KeepReplaced::No;
        if (book.Replace(plan)) ++replaced;
        book.Finish();
      }
      _exit(std::min(replaced, 100));
    }
    ::close(stop[0]);
    int sound = 0;
    for (int look = 0; look < 40; ++look) {
      bool damaged = false;
      bool busy = false;
      const QString cause = data::DataFileStartFailure(damaged, &busy);
      EXPECT_FALSE(damaged) << "look " << look << ": " << cause.toStdString();
      EXPECT_TRUE(cause.isEmpty() || busy) << cause.toStdString();
      // The owner cannot take a book a check holds: it never replaces it under the check.
      if (owner) {
        EXPECT_FALSE(cause.contains(QStringLiteral("changed while"))) << cause.toStdString();
      }
      if (cause.isEmpty()) ++sound;
      std::this_thread::sleep_for(std::chrono::milliseconds(look % 7));
    }
    ::close(stop[1]);
    const std::string end = testsupport::ChildEnd(child, std::chrono::seconds(20));
    EXPECT_GT(sound, 0);
    // The other program did replace the book meanwhile.
    EXPECT_NE(end, "exit 0");
    EXPECT_EQ(end.rfind("exit ", 0), 0u) << end;
  }
  plat::db::ConnectionPool::instance().SetActive(true);
  EXPECT_EQ(DataRows(QStringLiteral("pragma integrity_check")), QStringList{"ok"});
}

// Between the compaction's check and the copy taking the book's name, a
// program that opens the book waits; what it then answers as saved is in the
// book.
TEST_F(BookCheck, AProgramOpeningTheBookDuringACompactionWaitsAndLosesNoSave) {
  std::unique_ptr<testsupport::BookWriter> writer;
  bool heldMeanwhile = false;
  data::CompactionOptions options;
  options.onStep = [&writer, &heldMeanwhile](data::CompactionStep step) {
    if (step != data::CompactionStep::CopyWritten) return;
    writer = std::make_unique<testsupport::BookWriter>(
        data::DataFilePath(), data::DatabasePassword(),
        QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(9999,'另一个程序','之间')"));
    heldMeanwhile = writer->HeldWithin(2000);
  };
  EXPECT_EQ(data::CompactDataFile(options), data::kCompactDone);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(heldMeanwhile) << "the other program had the book open while it was replaced";
  const QString answer = writer->Result(30000);
  // The program holds the new book at once, as it held the old one: a
  // restore in another program now finds it.
  const pid_t child = fork();
  if (child == 0) _exit(plat::db::OtherProcessHolding(data::DataFilePath()) == ::getppid() ? 10 : 11);
  EXPECT_EQ(testsupport::ChildEnd(child, std::chrono::seconds(20)), "exit 10");
  const bool inBook =
      DataRows(QStringLiteral("select count(*) from xt_log where logid=9999")) == QStringList{"1"};
  EXPECT_EQ(answer == QStringLiteral("saved"), inBook) << answer.toStdString();
}

TEST_F(BookCheck, ACompactionIsRefusedWhileAnotherProgramHoldsTheBook) {
  const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
  testsupport::BookHolder holder(data::DataFilePath(), data::DatabasePassword());
  ASSERT_TRUE(holder.Held());
  // The refusal says why, as the restore's and the initialisation's do.
  data::BookTakeRefusal refused = data::BookTakeRefusal::None;
  data::CompactionOptions options;
  options.onRefused = [&refused](data::BookTakeRefusal why) { refused = why; };
  EXPECT_EQ(data::CompactDataFile(options),
            data::kCompactFailed + data::kCompactUntouched +
                QStringLiteral("数据文件正被另一个运行中的程序使用（进程号 %1），请先关闭该程序后再试！")
                    .arg(holder.Pid()));
  EXPECT_EQ(refused, data::BookTakeRefusal::OtherProgram);
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
  EXPECT_TRUE(LogEntries().join(QLatin1Char('\n')).contains(QString::number(holder.Pid())));
  EXPECT_TRUE(plat::db::ConnectionPool::instance().Active());
  holder.Release();
  EXPECT_EQ(data::CompactDataFile(), data::kCompactDone);
}

// ---- what the operator reads of a damaged book ------------------------------------------------

struct DamageCase {
  const char* what;
  QString engineText;
  QString told;
  bool indexesOnly;
  bool rowsLost;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class BookDamageText : public ::testing::TestWithParam<DamageCase> {};

// The engine's words and the paths never reach the operator: one short line
// says what is damaged, and whether the indexes alone are.
TEST_P(BookDamageText, OneShortLineInTheSystemsWords) {
  const DamageCase& c = GetParam();
  const data::BookDamage damage = data::DescribeBookDamage(c.engineText);
  EXPECT_EQ(damage.what, c.told);
  EXPECT_EQ(damage.indexesOnly, c.indexesOnly);
  EXPECT_EQ(damage.rowsLost, c.rowsLost);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, BookDamageText,
    ::testing::Values(
        DamageCase{"cut short",
                   QStringLiteral("file is cut short: 1920000 bytes are not whole pages of 4096 bytes "
                                  "(/srv/x/TP_datacfg26.1.mdb)"),
                   QStringLiteral("数据文件不完整，缺少部分数据（可能在复制或写入时中断）"), false, false},
        DamageCase{"pages unlike the header",
                   QStringLiteral("file holds 40 pages but its header counts 44 (/srv/x/TP_datacfg26.1.mdb)"),
                   QStringLiteral("数据文件不完整，缺少部分数据（可能在复制或写入时中断）"), false, false},
        DamageCase{"no table",
                   QStringLiteral("file is damaged or not this program's database: no table aa_staff (/x)"),
                   QStringLiteral("数据文件中没有本软件的数据表【aa_staff】"), false, false},
        DamageCase{"foreign key", QStringLiteral("file is encrypted or is not a database (/x)"),
                   QStringLiteral("数据文件无法用本软件的密码打开，或不是数据库文件"), false, false},
        DamageCase{
            "damaged pages",
            QStringLiteral("*** in database main ***\nPage 300: btreeInitPage() returns error code 11\n"
                           "On tree page 301 cell 2: invalid page number 9999\n"
                           "row 12 missing from index ix_a"),
            QStringLiteral("数据文件中有页面已损坏"), false, false},
        DamageCase{"indexes only",
                   QStringLiteral("row 12 missing from index ix_a\nrow 13 missing from index ix_a\n"
                                  "wrong # of entries in index ix_b\nnon-unique entry in index ix_c\n"
                                  "wrong # of entries in index ix_d"),
                   QStringLiteral("索引与数据表中的记录不一致"), true, false},
        DamageCase{"indexes of known tables",
                   QStringLiteral(
                       "row 12 missing from index ix_ss_sale_code\n"
                       "table aa_company reaches 3 rows: wrong # of entries (4) in index ix_aa_company_name\n"
                       "entries of table aa_companytype differ from those in index ix_aa_companytype_x\n"
                       "wrong # of entries in index ix_ss_sale_type_act"),
                   QStringLiteral("收入单和支出单、往来单位、往来单位类别的索引与记录不一致"), true, false},
        DamageCase{"values of a table",
                   QStringLiteral("NULL value in ss_sale.billcode\nrow 1 missing from index ix_a"),
                   QStringLiteral("收入单和支出单中有不合规定的值"), false, false},
        // Rows the indexes list and the table lost outweigh any other line:
        // rebuilding the indexes would drop them.
        DamageCase{
            "rows lost",
            QStringLiteral("Page 40 is never used\n"
                           "table ss_sale reaches 54 rows: wrong # of entries (70) in index ix_ss_sale_code\n"
                           "table ss_sale lacks 16 rows listed in its indexes: rowid 55, 56\n"
                           "table aa_picfile lacks 8 rows listed in its indexes: rowid 7"),
            QStringLiteral("收入单和支出单少了 16 条记录、附件少了 8 条记录"), false, true},
        // A table that is the stale side of its indexes: no rebuilt index brings
        // back what the saves since made of its rows.
        DamageCase{
            "rows held as they were saves earlier",
            QStringLiteral("table ss_sale reaches 2 rows: wrong # of entries (1) in index ix_ss_sale_code\n"
                           "table ss_sale holds 2 rows otherwise than its indexes list them: rowid 1, 2"),
            QStringLiteral("收入单和支出单有 2 条记录与账上所列不符"), false, true},
        // A table and one index that differ where nothing shows the stale side
        // (the start's cause, where the rows are not at hand): never damage of
        // the indexes alone, which the repair would rebuild unasked.
        DamageCase{
            "rows in doubt",
            QStringLiteral("entries of table aa_department differ from those in index "
                           "ix_aa_department_name\n"
                           "table aa_department and one of its indexes differ at 1 rows, either side may "
                           "be stale: rowid 901"),
            QStringLiteral("部门有 1 条记录账上与索引中不一致，不能确定哪一处是最后保存的内容"), false,
            false},
        // Entries against what an index declares are rebuilt from the table.
        DamageCase{"order or uniqueness an index declares",
                   QStringLiteral("entries out of order in index ix_ss_sale_code\n"
                                  "non-unique entry in index ix_aa_company_name"),
                   QStringLiteral("收入单和支出单、往来单位的索引与记录不一致"), true, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// After the login the operator reads what is damaged and the ways out that
// work; the engine's lines go to the error log only.
TEST_F(BookCheck, TheNoticeAfterTheLoginIsShortAndTheEngineTextIsLogged) {
  DamageAPage();
  const QString told = data::CheckDataFilePages();
  EXPECT_EQ(told.count(QLatin1Char('\n')), 2) << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("Page"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("页面已损坏"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("【修复数据】")) && told.contains(QStringLiteral("【恢复数据】")));
  const QString log = LogEntries().join(QLatin1Char('\n'));
  EXPECT_TRUE(log.contains(QStringLiteral("[Main_10003]")) && log.contains(QStringLiteral("Page")))
      << log.toStdString();
}

// ---- the repair of a damaged book --------------------------------------------------------------

class BookRepair : public BookCheck {
 protected:
  void CloseBook() {
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  }
  void OpenBook() { plat::db::ConnectionPool::instance().SetActive(true); }
  void PutPage(qint64 number, const QByteArray& bytes) {
    QFile file(data::DataFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((number - 1) * 4096));
    ASSERT_EQ(file.write(bytes), 4096);
  }
  // A page, in the second half of the book, whose damage makes rows of the
  // log unreadable (`tableRows`) or leaves every row readable (an index
  // page); found by damaging a copy. The book is left closed.
  qint64 FindPage(bool tableRows) {
    CloseBook();
    const QString copy = data::DataFilePath() + QStringLiteral(".probe");
    const QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
    const qint64 pages = whole.size() / 4096;
    for (qint64 page = pages / 2; page <= pages; ++page) {
      QByteArray damaged = whole;
      damaged.replace((page - 1) * 4096, 4096, QByteArray(4096, '\x33'));
      plat::fs::WriteWholeFile(copy, damaged);
      const QVector<data::UnreadableTable> unreadable =
          data::UnreadableTables(copy, data::DatabasePassword());
      const bool logRows = unreadable.size() == 1 && unreadable[0].name == QStringLiteral("xt_log");
      if (tableRows ? logRows : unreadable.isEmpty()) {
        QFile::remove(copy);
        return page;
      }
    }
    QFile::remove(copy);
    return 0;
  }
  // An index page as it was ten saves earlier (a lost write): it decrypts,
  // and the index no longer matches its table.
  void MakeAStaleIndex() {
    ExecData({QStringLiteral("create table t_small(id integer primary key, name text)"),
              QStringLiteral("create index ix_small_name on t_small(name)"),
              // Two more indexes list every row: the stale side is known to be the index.
              QStringLiteral("create index ix_small_id_name on t_small(id, name)"),
              QStringLiteral("create index ix_small_name_id on t_small(name, id)")});
    ExecData({QStringLiteral("insert into t_small values(1,'一'),(2,'二')")});
    CloseBook();
    ASSERT_FALSE(QFile::exists(data::DataFilePath() + QStringLiteral("-wal"))) << "every page is in the file";
    const QString older = data::DataFilePath() + QStringLiteral(".older");
    QFile::remove(older);
    ASSERT_TRUE(QFile::copy(data::DataFilePath(), older));
    OpenBook();
    QStringList more;
    for (int i = 3; i <= 12; ++i) more << QStringLiteral("insert into t_small values(%1,'名%1')").arg(i);
    ExecData(more);
    CloseBook();
    testsupport::PutBackRootPage(data::DataFilePath(), older, data::DatabasePassword(),
                                 QStringLiteral("ix_small_name"));
    QFile::remove(older);
    OpenBook();
  }
  // The bills' table as it was after a bill of income (SR-1) and one of
  // expense (SR-2) were saved, before the saves `later` (a lost write of its
  // page): its indexes list what the saves since made of the bills.
  void MakeAStaleBillTable(const QStringList& later) {
    const QString bill = QStringLiteral(
        "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt) "
        "values(%1,%2,'SR-%1','2024-03-05','2024-03-05',%1.25)");
    PutBackPage(QStringLiteral("ss_sale"), {bill.arg(1).arg(0), bill.arg(2).arg(1)}, later);
  }
  // The root page of `name` as it was after the saves `first`, before the
  // saves `later` (a lost write).
  void PutBackPage(const QString& name, const QStringList& first, const QStringList& later) {
    ExecData(first);
    Checkpoint();
    CloseBook();
    const QString older = data::DataFilePath() + QStringLiteral(".older");
    QFile::remove(older);
    ASSERT_TRUE(QFile::copy(data::DataFilePath(), older));
    OpenBook();
    ExecData(later);
    Checkpoint();
    CloseBook();
    testsupport::PutBackRootPage(data::DataFilePath(), older, data::DatabasePassword(), name);
    QFile::remove(older);
    OpenBook();
  }
};

// The repair wrote such a book anew from what the table reaches and answered
// "修复成功！": bills saved since were gone, and bills edited or deleted since
// came back as they were. Now the check after the login and the repair say
// which bills, in the operator's words, and send the operator to the backup;
// the repair leaves the file byte for byte.
TEST_F(BookRepair, RowsATableLostOrHoldsAsTheyWereAreNamedAndNeverWrittenAway) {
  struct Case {
    const char* what;
    QStringList later;
    QString told;      // what is damaged
    QString headline;  // the repair's refusal before it
    QString logged;
    QString
        wayOut;  // where a refused save sends the operator: never to the repair, which refuses such a book
  };
  QStringList sixteen;
  for (int i = 3; i <= 18; ++i) {
    sixteen << QStringLiteral(
                   "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt) "
                   "values(%1,%2,'SR-%1','2024-03-05','2024-03-05',%1.25)")
                   .arg(i)
                   .arg(i > 12 ? 1 : 0);
  }
  const Case cases[] = {
      // 10 bills of income and 6 of expense saved since: every index lists them.
      {"bills saved since", sixteen, QStringLiteral("收入单少了 10 条记录、支出单少了 6 条记录"),
       QStringLiteral("修复失败！数据文件中有记录已丢失，不能修复："),
       QStringLiteral("table ss_sale lacks 16 rows"),
       QStringLiteral("【修复数据】找不回丢失的记录，请用【恢复数据】恢复最近一次的备份！")},
      // SR-1 re-priced from 1.25 to 999.99 and voided, SR-2 deleted: no rowid an
      // index lists is lost, and every index of the bills differs from the table.
      {"a bill edited and one deleted since",
       {QStringLiteral("update ss_sale set t_amt=999.99, billstate=1 where saleid=1"),
        QStringLiteral("delete from ss_sale where saleid=2")},
       QStringLiteral(
           "收入单有 1 条记录与账上所列不符（单号 SR-1）、支出单有 1 条记录与账上所列不符（单号 SR-2）"),
       QStringLiteral("修复失败！数据文件中有记录不是最后保存的内容，不能修复："),
       QStringLiteral("table ss_sale holds 2 rows otherwise than its indexes list them: rowid 1, 2"),
       QStringLiteral("【修复数据】找不回最后保存的记录，请用【恢复数据】恢复最近一次的备份！")},
  };
  Checkpoint();
  CloseBook();
  const QByteArray sound = plat::fs::ReadWholeFile(data::DataFilePath());
  OpenBook();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeAStaleBillTable(c.later);
    const QString told = data::CheckDataFilePages();
    EXPECT_TRUE(
        told.startsWith(QStringLiteral("数据检查发现数据文件已损坏：") + c.told + QStringLiteral("。")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("请用【恢复数据】恢复最近一次的备份"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("重建索引"))) << told.toStdString();
    EXPECT_EQ(SaveFailure(), Refusal(c.told, c.wayOut));
    CloseBook();
    const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
    OpenBook();

    bool damaged = false;
    const QString result = data::RepairDamagedBook(damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(result, c.headline + c.told +
                          QStringLiteral("。\n数据文件未作改动。请用【恢复数据】恢复最近一次的备份！"));
    for (const QString& text : {told, result}) {
      EXPECT_FALSE(text.contains(QStringLiteral("ss_sale")) || text.contains(QStringLiteral("ix_")))
          << text.toStdString();
    }
    const QString log = LogEntries().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    EXPECT_EQ(SaveFailure(), Refusal(c.told, c.wayOut));
    CloseBook();
    EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
    plat::fs::WriteWholeFile(data::DataFilePath(), sound);
    plat::db::ClearWriteRefusals();
    OpenBook();
  }
}

// A table and its one index, or a column one index alone covers, that
// disagree show nothing of which side was saved last: a department deleted
// and a bill's counterparty changed, each table's page then put back as it
// was. The check after the login, every refused save and the repair name the
// rows and what each side holds; the repair writes the book anew from its
// tables only when the operator, told what will stand, asks it to.
TEST_F(BookRepair, RowsInDoubtAreNamedWithBothSidesAndRebuiltOnlyOnConsent) {
  const QString company =
      QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag) values(%1,'%2','%3',0)");
  const QString bill = QStringLiteral(
      "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt,companyid) "
      "values(1,0,'SR-1','2024-03-05','2024-03-05',1.25,901)");
  ExecData({company.arg(901).arg(QStringLiteral("DW0901"), QStringLiteral("甲公司")),
            company.arg(902).arg(QStringLiteral("DW0902"), QStringLiteral("乙公司"))});
  struct Case {
    const char* what;
    QString page;
    QStringList first, later;
    QString found;   // what each side holds
    QString stands;  // what stands once the book is written anew from its tables
    QString check;   // the table's side afterwards
    QString held;
  };
  const Case cases[] = {
      {"a department deleted",
       QStringLiteral("aa_department"),
       {QStringLiteral("insert into aa_department(departmentid,name) values(901,'销售部')")},
       {QStringLiteral("delete from aa_department where departmentid=901")},
       QStringLiteral("部门【销售部】：账上有，索引中没有"),
       QStringLiteral("部门【销售部】将保留"),
       QStringLiteral("select name from aa_department indexed by ix_aa_department_name where name='销售部'"),
       QStringLiteral("销售部")},
      {"a bill's counterparty changed",
       QStringLiteral("ss_sale"),
       {bill},
       {QStringLiteral("update ss_sale set companyid=902 where saleid=1")},
       QStringLiteral("收入单 单号 SR-1 的往来单位：账上为【甲公司】，索引中为【乙公司】"),
       QStringLiteral("收入单 单号 SR-1 的往来单位将为【甲公司】"),
       QStringLiteral("select companyid from ss_sale indexed by ix_ss_sale_company where saleid=1"),
       QStringLiteral("901")},
  };
  const QString wayOut = QStringLiteral(
      "请用【恢复数据】恢复最近一次的备份；确认账上的内容是最后保存的内容时，也可以用【修复数据】按账上的内容"
      "重建索引！");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::db::ClearWriteRefusals();
    PutBackPage(c.page, c.first, c.later);
    const QString what =
        QStringLiteral("有 1 条记录账上与索引中不一致，不能确定哪一处是最后保存的内容：") + c.found;
    EXPECT_EQ(data::CheckDataFilePages(), QStringLiteral("数据检查发现数据文件已损坏：") + what +
                                              QStringLiteral("。\n") + wayOut +
                                              QStringLiteral("\n在恢复或修复之前，本软件不再保存任何数据！"));
    EXPECT_EQ(SaveFailure(), Refusal(what, wayOut));
    CloseBook();
    const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
    OpenBook();

    bool damaged = false;
    QString question;
    const QString declined = data::RepairDamagedBook(damaged, {}, [&question](const QString& asked) {
      question = asked;
      return false;
    });
    EXPECT_TRUE(damaged);
    EXPECT_TRUE(question.contains(what)) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("按账上的内容修复后：") + c.stands))
        << question.toStdString();
    EXPECT_EQ(declined, QStringLiteral("【修复数据】没有进行，数据文件未作改动：") + what +
                            QStringLiteral("。\n") + wayOut);
    CloseBook();
    EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
    OpenBook();

    const QString mended = data::RepairDamagedBook(damaged, {}, [](const QString&) { return true; });
    EXPECT_TRUE(mended.startsWith(QStringLiteral("修复成功！已按账上的内容重建索引：") + c.stands +
                                  QStringLiteral("。数据检查通过")))
        << mended.toStdString();
    EXPECT_EQ(DataRows(c.check), QStringList{c.held});
    EXPECT_EQ(data::CheckDataFilePages(), QString());
    EXPECT_EQ(SaveFailure(), QString());
  }
}

// The repair before: "修复失败！" on a book under the write barrier, whose
// commits are all refused. Damage in an index alone is mended: the book is
// written anew from its rows, passes the check of every index, and takes saves again.
TEST_F(BookRepair, DamageInAnIndexAloneIsMendedAndTheBookTakesSavesAgain) {
  MakeAStaleIndex();
  const QString told = data::CheckDataFilePages(data::DataFilePath(), data::DatabasePassword(), {});
  // The page check reads pages, not index entries: the stale page passes it;
  // the book is put under the barrier as the stronger check would.
  plat::db::RefuseWrites(data::DataFilePath(), data::DamagedBookRefusal());
  ASSERT_EQ(SaveFailure(), data::DamagedBookRefusal()) << told.toStdString();
  const QStringList rowsBefore = DataRows(QStringLiteral("select * from t_small order by id"));
  ASSERT_EQ(rowsBefore.size(), 12);

  bool damaged = false;
  const QString result = data::RepairDamagedBook(damaged);
  EXPECT_TRUE(damaged);
  EXPECT_TRUE(result.startsWith(QStringLiteral("修复成功！索引与数据表中的记录不一致")))
      << result.toStdString();
  EXPECT_EQ(SaveFailure(), QString()) << "the barrier is lifted";
  EXPECT_EQ(DataRows(QStringLiteral("select * from t_small order by id")), rowsBefore);
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from t_small indexed by ix_small_name")),
            QStringList{QStringLiteral("12")});
  EXPECT_NO_THROW(plat::db::CheckDatabaseFile(data::DataFilePath(), data::DatabasePassword(),
                                              data::DataFileTables(), plat::db::CheckDepth::Integrity));
  EXPECT_TRUE(LogEntries().join(QLatin1Char('\n')).contains(QStringLiteral("ix_small_name")));

  // A sound book is left to the ordinary repair.
  EXPECT_EQ(data::RepairDamagedBook(damaged), QString());
  EXPECT_FALSE(damaged);
}

// Rows of a table that cannot be read are not mended: the operator reads
// which table, how many rows, and that a backup must be restored; the book
// stays byte for byte and takes no saves.
TEST_F(BookRepair, RowsThatCannotBeReadAreNamedAndTheBookIsLeftAsItWas) {
  const qint64 page = FindPage(true);
  ASSERT_GT(page, 0) << "no page of the log's rows found";
  PutPage(page, QByteArray(4096, '\x33'));
  OpenBook();
  ASSERT_FALSE(data::CheckDataFilePages().isEmpty());
  CloseBook();
  const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
  OpenBook();

  bool damaged = false;
  const QString result = data::RepairDamagedBook(damaged);
  EXPECT_TRUE(damaged);
  EXPECT_TRUE(result.startsWith(QStringLiteral("修复失败！数据文件中有记录无法读取")))
      << result.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\n操作日志：共 2000 条记录，其中 [1-9]\\d* 条无法读取"))
                  .match(result)
                  .hasMatch())
      << result.toStdString();
  EXPECT_TRUE(result.endsWith(QStringLiteral("请用【恢复数据】恢复最近一次的备份！")));
  EXPECT_EQ(SaveFailure(), Refusal(kDamagedPage, data::DamageWayOutAfterLogin(data::BookDamage())));
  CloseBook();
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
}

// A damaged page of an index (it no longer decrypts) is mended the same way:
// no row needs it.
TEST_F(BookRepair, ADamagedIndexPageIsMended) {
  const qint64 page = FindPage(false);
  ASSERT_GT(page, 0) << "no index page found";
  PutPage(page, QByteArray(4096, '\x33'));
  OpenBook();
  ASSERT_FALSE(data::CheckDataFilePages().isEmpty());
  const QStringList rows =
      DataRows(QStringLiteral("select logid, opcontent from xt_log not indexed order by logid"));
  ASSERT_EQ(rows.size(), 2000);

  bool damaged = false;
  const QString result = data::RepairDamagedBook(damaged);
  EXPECT_TRUE(result.startsWith(QStringLiteral("修复成功！"))) << result.toStdString();
  EXPECT_EQ(DataRows(QStringLiteral("select logid, opcontent from xt_log order by logid")), rows);
  EXPECT_EQ(data::CheckDataFilePages(), QString());
  EXPECT_EQ(SaveFailure(), QString());
}

// The book a repair writes anew is kept beside the new one as it was, and the
// operator reads under which name.
TEST_F(BookRepair, TheBookItReplacesIsKeptUnderADatedName) {
  const qint64 page = FindPage(false);
  ASSERT_GT(page, 0) << "no index page found";
  PutPage(page, QByteArray(4096, '\x33'));
  const QByteArray damagedBytes = plat::fs::ReadWholeFile(data::DataFilePath());
  OpenBook();
  bool damaged = false;
  const QString result = data::RepairDamagedBook(damaged);
  ASSERT_TRUE(result.startsWith(QStringLiteral("修复成功！"))) << result.toStdString();
  const QStringList kept = data::KeptBooks();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].contains(QStringLiteral(".修复前_"))) << kept[0].toStdString();
  EXPECT_TRUE(result.endsWith(data::KeptBookText(kept[0], 0))) << result.toStdString();
  EXPECT_EQ(plat::fs::ReadWholeFile(kept[0]), damagedBytes);
  EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
}

// A book cut short by one whole page, with the log of a run killed before
// its last close beside it (rows only the log holds). The check after the
// login read the book by copying the log into the damaged file first, and the
// repair's copy folded the rest in with its close: the repair answered
// "修复失败！数据文件未作改动。" over a file it had changed, left its copy
// temp.mdb and logged another program at work. Until a restore, or a repair
// that succeeds, the book and its log stay byte for byte.
TEST_F(BookRepair, ADamagedBookAndTheLogOfAKilledRunStayAsTheyAre) {
  const struct {
    const char* name;
    const char* lastPages;  // what the book's last pages hold, made before the log
  } cases[] = {{"the last page a table's", nullptr},
               {"the last page an index's", "create index ix_log_content on xt_log(opcontent)"}};
  CloseBook();
  const QString book = data::DataFilePath();
  const QString wal = book + QStringLiteral("-wal");
  const QByteArray sound = plat::fs::ReadWholeFile(book);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::db::ClearWriteRefusals();
    plat::fs::WriteWholeFile(book, sound);
    data::RemoveDatabaseSideFiles(book);
    for (const QString& kept : data::KeptBooks()) data::RemoveDatabaseFile(kept);
    if (c.lastPages) {
      OpenBook();
      ExecData({QString::fromUtf8(c.lastPages)});
      CloseBook();
    }
    QByteArray file = plat::fs::ReadWholeFile(book);
    QStringList inserts;
    for (int i = 5000; i < 5020; ++i) {
      inserts << QStringLiteral("insert into aa_remark(remarkid,name) values(%1,'只在日志里')").arg(i);
    }
    const QByteArray log = datatest::LogOfStatementsAlone(book, data::DatabasePassword(), inserts);
    ASSERT_FALSE(log.isEmpty());
    // The file as the killed run left it, one page short, and its log beside it.
    file.chop(4096);
    plat::fs::WriteWholeFile(book, file);
    data::RemoveDatabaseSideFiles(book);
    plat::fs::WriteWholeFile(wal, log);

    // The start, and the pool's handle the program keeps open on the book.
    bool damaged = false;
    EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
    OpenBook();
    EXPECT_EQ(DataRows(QStringLiteral("select count(*) from aa_remark where name='只在日志里'")),
              QStringList{"20"});
    const QString told = data::CheckDataFilePages();
    EXPECT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏："))) << told.toStdString();
    EXPECT_EQ(plat::fs::ReadWholeFile(book), file) << "the check changed the book";
    ASSERT_TRUE(QFile::exists(wal)) << "the check took the log into the book";
    EXPECT_EQ(plat::fs::ReadWholeFile(wal), log);

    const qsizetype logged = LogEntries().size();
    const QString repaired = data::RepairDamagedBook(damaged);
    EXPECT_TRUE(damaged);

    CloseBook();
    const QString lines = LogEntries().mid(logged).join(QLatin1Char('\n'));
    if (repaired.startsWith(QStringLiteral("修复失败！"))) {
      EXPECT_EQ(plat::fs::ReadWholeFile(book), file) << repaired.toStdString();
      ASSERT_TRUE(QFile::exists(wal)) << repaired.toStdString();
      EXPECT_EQ(plat::fs::ReadWholeFile(wal), log);
    } else {
      // Written anew with every row the log held; the book as it was kept beside it with its log.
      EXPECT_TRUE(repaired.startsWith(QStringLiteral("修复成功！"))) << repaired.toStdString();
      OpenBook();
      EXPECT_EQ(DataRows(QStringLiteral("select count(*) from aa_remark where name='只在日志里'")),
                QStringList{"20"});
      CloseBook();
      const QStringList kept = data::KeptBooks();
      ASSERT_EQ(kept.size(), 1);
      EXPECT_EQ(plat::fs::ReadWholeFile(kept[0]), file);
      EXPECT_EQ(plat::fs::ReadWholeFile(kept[0] + QStringLiteral("-wal")), log);
    }
    EXPECT_FALSE(QFile::exists(data::CompactedCopyPath())) << "a work file is left";
    EXPECT_FALSE(lines.contains(QStringLiteral("changed while it was looked at"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("in use"))) << lines.toStdString();
  }
}

}  // namespace
