// The data maintenance routine on a real data file: the key counters and the
// mnemonic codes rebuilt, the repair that keeps every row and reports its
// compaction, the two erases, and every failure rolled back whole.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <bit>
#include <limits>

#include "MaintenanceFixture.h"
#include "book/BookCheck.h"
#include "book/CompactionFiles.h"
#include "book/DataCompaction.h"
#include "core/ErrorLog.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "support/BookHolder.h"
#include "support/CipherPages.h"
#include "support/ErrorLogFile.h"
#include "tools/DataMaintenance.h"

namespace maintenancetest {
namespace {

using tools::RunDataMaintenance;

// Every keyed table: its counter, and the largest key it holds.
QStringList CountersBelowKeys(MaintenanceTest* t, const std::function<QStringList(const QString&)>& rows) {
  QStringList wrong;
  const QStringList tables =
      rows(QStringLiteral("select name from sqlite_master where type='table' and substr(name,3,1)='_' and "
                          "name not like 'sqlite%' "
                          "and name not in ('xt_tablekey','aa_stafflvcfg')"));
  for (const QString& table : tables) {
    const QString key = table.mid(3) + QStringLiteral("id");
    const QString largest =
        rows(QStringLiteral("select coalesce(max(") + key + QStringLiteral("),0) from ") + table).value(0);
    const QString counter =
        rows(QStringLiteral("select maxkey from xt_tablekey where tablename='") + table + QStringLiteral("'"))
            .value(0, QStringLiteral("none"));
    if (counter != largest)
      wrong << table + QStringLiteral(": counter ") + counter + QStringLiteral(", key ") + largest;
  }
  (void)t;
  return wrong;
}

TEST_F(MaintenanceTest, KeyRefreshSetsEveryCounterToItsTablesLargestKey) {
  AddBusinessRows();
  Exec({QStringLiteral("update xt_tablekey set maxkey=0"),
        QStringLiteral("delete from xt_tablekey where tablename='ss_sale'"),
        QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('gone_table',99)"),
        QStringLiteral("create table tmp_leftover(a INTEGER)"),
        QStringLiteral("insert into tmp_leftover values(5)")});
  auto rows = [this](const QString& sql) { return Rows(sql); };
  ASSERT_FALSE(CountersBelowKeys(this, rows).isEmpty());

  EXPECT_EQ(RunDataMaintenance(tools::kRefreshKeys), QStringLiteral("刷新成功！"));

  EXPECT_EQ(CountersBelowKeys(this, rows), QStringList());
  EXPECT_EQ(Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='ss_sale'")),
            QStringList{"12"});
  EXPECT_EQ(Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_remark'")),
            QStringList{"0"});
  // No counter for the counters, the grid layouts, a table outside the naming
  // rule, or a table that no longer exists.
  EXPECT_EQ(Rows(QStringLiteral("select tablename from xt_tablekey where tablename in "
                                "('xt_tablekey','aa_stafflvcfg','tmp_leftover','gone_table')")),
            QStringList());
}

TEST_F(MaintenanceTest, KeyRefreshOnATableWithoutItsKeyColumnFailsAndKeepsTheOldCounters) {
  Exec({QStringLiteral("update xt_tablekey set maxkey=maxkey+100"),
        QStringLiteral("create table zz_nokey(a INTEGER)")});
  const QStringList before = Rows(QStringLiteral("select * from xt_tablekey order by tablename"));

  EXPECT_EQ(RunDataMaintenance(tools::kRefreshKeys), QStringLiteral("刷新失败！"));
  EXPECT_EQ(Rows(QStringLiteral("select * from xt_tablekey order by tablename")), before);
}

TEST_F(MaintenanceTest, NameCodeRefreshRewritesTheBaseTablesOnly) {
  Exec({
      QStringLiteral("insert into aa_company(companyid,name,namecode) values(1,'北京''东方公司','x')"),
      QStringLiteral("insert into aa_company(companyid,name,namecode) values(2,NULL,'x')"),
      QStringLiteral("insert into aa_company(companyid,name,namecode) values(3,'','x')"),
      QStringLiteral("insert into aa_company(companyid,name,namecode) values(4,'ABC 公司1','x')"),
      QStringLiteral("update aa_chargetype set namecode='stale'"),
      // Other spellings of the two columns, and another prefix: left as they are.
      QStringLiteral("create table aa_spelled(spelledid INTEGER, Name TEXT, NameCode TEXT)"),
      QStringLiteral("insert into aa_spelled values(1,'北京','x')"),
      QStringLiteral("create table zz_named(namedid INTEGER, name TEXT, namecode TEXT)"),
      QStringLiteral("insert into zz_named values(1,'北京','x')"),
  });

  EXPECT_EQ(RunDataMaintenance(tools::kRefreshNameCodes), QStringLiteral("刷新成功！"));

  EXPECT_EQ(Rows(QStringLiteral("select companyid,namecode from aa_company order by companyid")),
            QStringList({"1,BJ'DFGS", "2,", "3,", "4,ABC GS1"}));
  EXPECT_EQ(Rows(QStringLiteral("select namecode from aa_chargetype order by chargetypeid")),
            QStringList({"XSSR", "QTSR", "RCFY", "CGZC", "QTZC"}));
  EXPECT_EQ(Rows(QStringLiteral("select NameCode from aa_spelled")), QStringList{"x"});
  EXPECT_EQ(Rows(QStringLiteral("select namecode from zz_named")), QStringList{"x"});
}

// The factory rows keep the initials they were shipped with (银行存款 stays YHCK, so "yhck" still
// finds it), and new names with the same words get the same initials.
TEST_F(MaintenanceTest, NameCodeRefreshKeepsTheFactoryRowsInitials) {
  const QString codes = QStringLiteral(
      "select 'account',chargeaccountid,name,namecode from aa_chargeaccount union all "
      "select 'type',chargetypeid,name,namecode from aa_chargetype union all "
      "select 'item',chargeitemid,name,namecode from aa_chargeitem union all "
      "select 'invoice',invoicetypeid,name,namecode from aa_invoicetype union all "
      "select 'staff',staffid,name,namecode from aa_staff order by 1,2");
  const QStringList factory = Rows(codes);
  ASSERT_TRUE(factory.contains(QStringLiteral("account,2,银行存款,YHCK")));
  Exec({QStringLiteral("insert into aa_company(companyid,name,namecode) values(1,'招商银行深圳分行','x')")});

  EXPECT_EQ(RunDataMaintenance(tools::kRefreshNameCodes), QStringLiteral("刷新成功！"));

  EXPECT_EQ(Rows(codes), factory);
  EXPECT_EQ(Rows(QStringLiteral("select namecode from aa_company")), QStringList{"ZSYHSZFH"});
}

TEST_F(MaintenanceTest, NameCodeRefreshFailingOnALaterTableUndoesTheEarlierCodes) {
  Exec({QStringLiteral("update aa_chargetype set namecode='stale'"),
        QStringLiteral("create table aa_zkeyless(a INTEGER, name TEXT, namecode TEXT)"),
        QStringLiteral("insert into aa_zkeyless values(1,'北京','x')")});

  EXPECT_EQ(RunDataMaintenance(tools::kRefreshNameCodes), QStringLiteral("刷新失败！"));
  EXPECT_EQ(Rows(QStringLiteral("select distinct namecode from aa_chargetype")), QStringList{"stale"});
}

TEST_F(MaintenanceTest, RepairKeepsEveryRowAndCompactsWithItsOwnConnectionClosed) {
  AddBusinessRows();
  Exec({QStringLiteral("create table 粘贴错误2(a INTEGER)"),
        QStringLiteral("create table xt_empty(emptyid INTEGER)")});
  const QStringList before = Dump();
  int checkedOutAtCompaction = -1;
  tools::MaintenanceOptions options;
  options.compact = [&](const data::CompactionOptions& compaction) {
    checkedOutAtCompaction = plat::db::ConnectionPool::instance().CheckedOutCount();
    return data::CompactDataFile(compaction);
  };

  EXPECT_TRUE(RunDataMaintenance(tools::kRepairTables, options).startsWith(QStringLiteral("修复成功！")));

  EXPECT_EQ(checkedOutAtCompaction, 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Rows(QStringLiteral("select name from sqlite_master where name like 'tmp\\_%' escape '\\'")),
            QStringList());
}

// The repair rewrites the whole book: the operator sees its stage and the part
// done move from the check through the compaction's stages to its end; no
// walk of the tables comes between them.
TEST_F(MaintenanceTest, RepairShowsItsStageAndThePartDoneFromCheckToEnd) {
  AddBusinessRows();
  QStringList stages;
  QList<int> parts;
  tools::MaintenanceOptions options;
  options.progress = [&stages, &parts](const QString& what, int permille) {
    if (stages.isEmpty() || stages.last() != what) stages << what;
    parts << permille;
  };

  EXPECT_TRUE(RunDataMaintenance(tools::kRepairTables, options).startsWith(QStringLiteral("修复成功！")));

  ASSERT_GE(stages.size(), 3) << "the check, the compaction's stages";
  EXPECT_EQ(stages.first(), QStringLiteral("正在检查数据文件......"));
  EXPECT_FALSE(stages.contains(QStringLiteral("正在重写数据表......"))) << stages.join(' ').toStdString();
  EXPECT_EQ(parts.first(), 0);
  EXPECT_EQ(parts.last(), 1000);
  EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << "the bar never goes back";
  // The check takes the first tenth; the compaction's own stages fill the rest.
  EXPECT_TRUE(parts.contains(100));
}

TEST_F(MaintenanceTest, RepairAnswersWhatTheCompactionReallyDid) {
  using Compaction = const data::CompactionOptions&;
  struct Case {
    const char* name;
    std::function<QString(Compaction)> compact;
    QString expected;
  };
  // Each answer is the repair's: the operator pressed 修复数据, not 压缩数据.
  const QList<Case> cases = {
      {"compaction refused", [](Compaction) { return QStringLiteral("压缩失败！"); },
       QStringLiteral("修复失败！")},
      {"rename fails",
       [](Compaction given) {
         data::CompactionOptions failing = given;
         failing.moveFile = [](const QString&, const QString&) { return false; };
         return data::CompactDataFile(failing);
       },
       QStringLiteral("修复失败！")},
      {"compaction throws", [](Compaction) -> QString { throw std::runtime_error("pool"); },
       QStringLiteral("修复失败！")},
      // Nothing was written to the book before the compaction: it is as it was.
      {"compaction refused before it touched the file",
       [](Compaction) {
         return data::kCompactFailed + data::kCompactUntouched + QStringLiteral("有程序打开");
       },
       QStringLiteral("修复失败！数据文件未作改动。详细信息：有程序打开")},
      {"compaction done", [](Compaction) { return QStringLiteral("压缩成功！"); },
       QStringLiteral("修复成功！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::MaintenanceOptions options;
    options.compact = c.compact;
    EXPECT_EQ(RunDataMaintenance(tools::kRepairTables, options), c.expected);
    EXPECT_EQ(Count(QStringLiteral("aa_chargetype")), 5);  // the data file is still whole
  }
  // The compaction that threw (the pool not opening the book again) left its cause.
  QStringList logged;
  const QDir folder(core::ErrorLogFolder());
  for (const QString& name : folder.entryList(QDir::Files)) {
    logged << testsupport::ErrorLogEntries(folder.filePath(name));
  }
  EXPECT_EQ(logged.filter(QStringLiteral("[CompactDataFile_10000] [0_-1_0] pool")).size(), 1)
      << logged.join("").toStdString();
}

// The repair of a sound book replaces it too (the compaction writes it anew):
// the book it replaced is kept beside the new one under a dated name, the
// answer names it, and only the newest few stay.
TEST_F(MaintenanceTest, RepairOfASoundBookKeepsTheReplacedBookAndOnlyTheNewestFewStay) {
  AddBusinessRows();
  const QStringList before = Dump();
  const QString sales = Rows(QStringLiteral("select count(*) from ss_sale")).value(0);
  QStringList kept;
  for (int i = 0; i <= data::kKeptBooksLimit; ++i) {
    SCOPED_TRACE("repair " + std::to_string(i));
    const QString result = RunDataMaintenance(tools::kRepairTables);
    ASSERT_EQ(data::KeptBooks().size(), std::min(i + 1, data::kKeptBooksLimit));
    const QString newest = data::KeptBooks().first();
    EXPECT_TRUE(newest.startsWith(data::DataFilePath() + QStringLiteral(".修复前_"))) << newest.toStdString();
    const int removed = i < data::kKeptBooksLimit ? 0 : 1;
    EXPECT_EQ(result, QStringLiteral("修复成功！") + data::KeptBookText(newest, removed));
    kept << newest;
  }
  EXPECT_EQ(data::KeptBooks(), (QStringList{kept[3], kept[2], kept[1]}));
  EXPECT_FALSE(QFile::exists(kept[0]));
  EXPECT_FALSE(QFile::exists(data::SetAsidePath()));
  // The kept book holds the rows the book held.
  plat::db::UniqueHandle book(
      plat::db::OpenKeyedHandle(kept.last(), data::DatabasePassword(), plat::db::OpenMode::ReadOnly));
  EXPECT_EQ(plat::db::QueryScalarText(book.get(), "select count(*) from ss_sale"), sales);
  EXPECT_EQ(Dump(), before);
}

// The repair of a sound book walks no table through a copy (the Part's
// walk failed where a table of the copy's name stood, tmp_aa_remark here,
// and answered "修复失败！"): the book is written anew by the compaction alone,
// that table with the rest, and no walk's step is reported.
TEST_F(MaintenanceTest, RepairOfASoundBookWalksNoTableThroughACopy) {
  Exec({QStringLiteral("create table tmp_aa_remark(a INTEGER)"),
        QStringLiteral("insert into tmp_aa_remark values(7)")});
  const QStringList before = Dump();
  bool compacted = false;
  QStringList done;
  tools::MaintenanceOptions options;
  options.compact = [&](const data::CompactionOptions& compaction) {
    compacted = true;
    EXPECT_TRUE(compaction.rebuildIndexes);
    EXPECT_FALSE(compaction.changedBefore);
    return data::CompactDataFile(compaction);
  };
  options.tableDone = [&](const QString& table) { done << table; };

  EXPECT_TRUE(RunDataMaintenance(tools::kRepairTables, options).startsWith(QStringLiteral("修复成功！")));
  EXPECT_TRUE(compacted);
  EXPECT_EQ(done, QStringList());
  EXPECT_EQ(Dump(), before);
}

// 修复数据 on a book under the write barrier answered "修复失败！": every commit
// of the table walk was refused. An index that no longer matches its table
// (a page of it as it was some saves earlier) is mended now, and the book
// takes saves again.
// The root page of table or index `name` put back as it was before the
// statements `later` (a lost write).
void PutBackPage(const std::function<void(const QStringList&)>& exec,
                 const std::function<QStringList(const QString&)>& rows, const QString& name,
                 const QStringList& later) {
  const qint64 page = rows(QStringLiteral("select rootpage from sqlite_master where name='%1'").arg(name))
                          .value(0)
                          .toLongLong();
  auto& pool = plat::db::ConnectionPool::instance();
  const auto pageAt = [&](const QByteArray& bytes) { return bytes.mid((page - 1) * 4096, 4096); };
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  const QByteArray older = pageAt(plat::fs::ReadWholeFile(data::DataFilePath()));
  pool.SetActive(true);
  exec(later);
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
  whole.replace((page - 1) * 4096, 4096, older);
  plat::fs::WriteWholeFile(data::DataFilePath(), whole);
  pool.SetActive(true);
}

// An index of the small table t_small written back as it was before three
// more rows were saved: it lists 2 of the table's 5 rows. Two more indexes
// list all five, so the stale side is known to be the index.
void MakeStaleIndex(const std::function<void(const QStringList&)>& exec,
                    const std::function<QStringList(const QString&)>& rows) {
  exec({QStringLiteral("create table t_small(id integer primary key, name text)"),
        QStringLiteral("create index ix_small_name on t_small(name)"),
        QStringLiteral("create index ix_small_id_name on t_small(id, name)"),
        QStringLiteral("create index ix_small_name_id on t_small(name, id)"),
        QStringLiteral("insert into t_small values(1,'一'),(2,'二')")});
  PutBackPage(exec, rows, QStringLiteral("ix_small_name"),
              {QStringLiteral("insert into t_small values(3,'三'),(4,'四'),(5,'五')")});
}

// The data file and its write-ahead log, byte for byte.
QByteArray BookBytesOnDisk() {
  const QString wal = data::DataFilePath() + QStringLiteral("-wal");
  return plat::fs::ReadWholeFile(data::DataFilePath()) +
         (QFile::exists(wal) ? plat::fs::ReadWholeFile(wal) : QByteArray());
}

TEST_F(MaintenanceTest, RepairMendsAStaleIndexOfABookUnderTheWriteBarrier) {
  MakeStaleIndex([this](const QStringList& s) { Exec(s); }, [this](const QString& sql) { return Rows(sql); });
  plat::db::RefuseWrites(data::DataFilePath(), data::DamagedBookRefusal());

  const QString result = RunDataMaintenance(tools::kRepairTables);
  EXPECT_TRUE(result.startsWith(QStringLiteral("修复成功！"))) << result.toStdString();
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from t_small indexed by ix_small_name")), QStringList{"5"});
  EXPECT_NO_THROW(Exec({QStringLiteral("insert into t_small values(6,'六')")}))
      << "the repaired book takes saves";
  plat::db::ClearWriteRefusals();
}

// The root page of `name` decrypted, changed by `change` and encrypted again
// with a valid checksum, the pool closed meanwhile.
void ChangeRootPage(const std::function<QStringList(const QString&)>& rows, const QString& name,
                    const std::function<void(QByteArray&)>& change) {
  const qint64 page = rows(QStringLiteral("select rootpage from sqlite_master where name='%1'").arg(name))
                          .value(0)
                          .toLongLong();
  ASSERT_GT(page, 1);
  auto& pool = plat::db::ConnectionPool::instance();
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  {
    testsupport::CipherPages pages(data::DataFilePath(), data::DatabasePassword());
    QByteArray plain = pages.Read(page);
    change(plain);
    pages.Write(page, plain);
  }
  pool.SetActive(true);
}

// The eight bytes the engine stores for a real, most significant first.
QByteArray RealBytes(double value) {
  const auto bits = std::bit_cast<quint64>(value);
  QByteArray bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = char((bits >> (56 - 8 * i)) & 0xff);
  return bytes;
}

// What the engine never writes and reads as something else: a real whose
// bytes are a NaN (read as NULL) in a row and in its index entry alike, and
// two rows of one leaf under the same rowid. The engine's own check reads
// both books as sound; the pass over the pages the backup judges by refuses
// them, and so does the repair now: it says what it found and what became of
// it, and keeps the book as it was where it cannot mend it. Before, both
// answered "修复成功！" and the kept book, as of a sound book.
TEST_F(MaintenanceTest, TheRepairJudgesTheBookAsTheBackupDoesAndSaysWhatItFound) {
  Exec({QStringLiteral("create table t_amt(id integer primary key, amt real)"),
        QStringLiteral("create index ix_t_amt_amt on t_amt(amt)"),
        QStringLiteral("insert into t_amt values(1,1.5),(2,-1234.5678),(3,7.25)"),
        QStringLiteral("create table t_twin(id integer primary key, name text)"),
        QStringLiteral("insert into t_twin values(1,'一'),(2,'二'),(3,'三'),(4,'四'),(5,'五')")});
  const auto rows = [this](const QString& sql) { return Rows(sql); };
  const auto engineSound = [] {
    plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(data::DataFilePath(), data::DatabasePassword(),
                                                        plat::db::OpenMode::ReadOnly));
    int rc = SQLITE_OK;
    return plat::db::PageCheckVerdict(db.get(), plat::db::CheckDepth::Integrity, rc) ==
           QStringList{QStringLiteral("ok")};
  };
  {
    // The least amount: read as NULL, its entry stays first in the index's order.
    SCOPED_TRACE("a NaN in a row and its index entry");
    const QByteArray stored = RealBytes(-1234.5678);
    for (const QString& tree : {QStringLiteral("t_amt"), QStringLiteral("ix_t_amt_amt")}) {
      ChangeRootPage(rows, tree, [&stored](QByteArray& plain) {
        const qsizetype at = plain.indexOf(stored);
        ASSERT_GE(at, 0);
        plain.replace(at, stored.size(), RealBytes(std::numeric_limits<double>::quiet_NaN()));
      });
    }
    ASSERT_TRUE(engineSound());
    const QString result = RunDataMaintenance(tools::kRepairTables);
    EXPECT_TRUE(result.startsWith(QStringLiteral("修复成功！数据文件中有页面已损坏，已从数据表重建")))
        << result.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from t_amt where amt is null")), QStringList{"1"});
    EXPECT_NO_THROW(plat::db::CheckDatabaseFile(data::DataFilePath(), data::DatabasePassword(),
                                                data::DataFileTables(), plat::db::CheckDepth::Integrity));
  }
  {
    SCOPED_TRACE("two rows of a leaf under one rowid");
    // Each cell of the leaf: its payload's size, then its rowid, one byte each.
    ChangeRootPage(rows, QStringLiteral("t_twin"), [](QByteArray& plain) {
      const auto pointer = [&plain](int cell) {
        return (quint8(plain[8 + 2 * cell]) << 8) | quint8(plain[9 + 2 * cell]);
      };
      ASSERT_EQ(quint8(plain[pointer(2) + 1]), 3);
      plain[pointer(3) + 1] = char(3);
    });
    ASSERT_TRUE(engineSound());
    const QByteArray before = BookBytesOnDisk();
    const QString result = RunDataMaintenance(tools::kRepairTables);
    EXPECT_TRUE(result.startsWith(QStringLiteral("修复失败！数据文件中有页面已损坏")))
        << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral("数据文件未作改动"))) << result.toStdString();
    EXPECT_TRUE(BookBytesOnDisk() == before) << "the book was written";
  }
}

// A book that takes no saves refuses both refreshes with its own way out, said once.
TEST_F(MaintenanceTest, RefreshesOnABookRefusingSavesEndTheirTextWithOneMark) {
  plat::db::RefuseWrites(data::DataFilePath(), data::DamagedBookRefusal());
  for (const int mode : {tools::kRefreshKeys, tools::kRefreshNameCodes}) {
    SCOPED_TRACE(mode);
    const QString result = RunDataMaintenance(mode);
    EXPECT_TRUE(result.startsWith(QStringLiteral("刷新失败！数据文件未作改动。详细信息：")))
        << result.toStdString();
    EXPECT_TRUE(result.endsWith(QStringLiteral("备份！"))) << result.toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("！！"))) << result.toStdString();
  }
  plat::db::ClearWriteRefusals();
}

// A department deleted, then the departments' page put back as it was: the
// table holds it, its one index does not, and nothing shows which side was
// saved last. The repair says so and writes the book anew only when the
// operator, told that the department will stay, asks it to; never a bare
// "修复成功！".
TEST_F(MaintenanceTest, RowsInDoubtAreRebuiltFromTheTableOnlyWhenTheOperatorAsksForIt) {
  Exec({QStringLiteral("insert into aa_department(departmentid,name) values(901,'销售部')")});
  PutBackPage([this](const QStringList& s) { Exec(s); }, [this](const QString& sql) { return Rows(sql); },
              QStringLiteral("aa_department"),
              {QStringLiteral("delete from aa_department where departmentid=901")});
  const QString found = QStringLiteral("部门【销售部】：账上有，索引中没有");
  const QByteArray before = BookBytesOnDisk();
  struct Case {
    const char* what;
    bool asked;  // a question can be put to the operator
    bool yes;
  };
  for (const Case c : {Case{"no one to ask", false, false}, Case{"the operator answers 否", true, false}}) {
    SCOPED_TRACE(c.what);
    tools::MaintenanceOptions options;
    QStringList questions;
    if (c.asked) {
      options.consent = [&questions, &c](const QString& question) {
        questions << question;
        return c.yes;
      };
    }
    const QString result = RunDataMaintenance(tools::kRepairTables, options);
    EXPECT_TRUE(result.startsWith(QStringLiteral("【修复数据】没有进行，数据文件未作改动：")))
        << result.toStdString();
    EXPECT_TRUE(result.contains(found)) << result.toStdString();
    EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
    EXPECT_EQ(BookBytesOnDisk(), before);
  }

  tools::MaintenanceOptions options;
  QString question;
  options.consent = [&question](const QString& asked) {
    question = asked;
    return true;
  };
  const QString result = RunDataMaintenance(tools::kRepairTables, options);
  EXPECT_TRUE(question.contains(found)) << question.toStdString();
  EXPECT_TRUE(question.contains(QStringLiteral("按账上的内容修复后：部门【销售部】将保留")))
      << question.toStdString();
  EXPECT_TRUE(result.startsWith(QStringLiteral("修复成功！已按账上的内容重建索引：部门【销售部】将保留。")))
      << result.toStdString();
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from aa_department indexed by ix_aa_department_name "
                                "where name='销售部'")),
            QStringList{"1"});
  EXPECT_NO_THROW(plat::db::CheckDatabaseFile(data::DataFilePath(), data::DatabasePassword(),
                                              data::DataFileTables(), plat::db::CheckDepth::Integrity));
}

// A repair beside another running program that has the book open could not
// put the rewritten book in its place: it is refused before it checks or
// writes anything (or, when the program came while the book was checked,
// before the tables are rewritten), and the file stays byte for byte.
TEST_F(MaintenanceTest, RepairIsRefusedAtOnceWhileAnotherProgramHoldsTheBook) {
  struct Case {
    const char* name;
    bool staleIndex;
    bool heldFromTheCheck;  // the other program opens the book once the check has begun
  };
  // A refused repair leaves the book as it was: each case starts from the
  // book the one before left (the stale index comes last).
  const QList<Case> cases = {
      {"sound book", false, false},
      {"held from the check on", false, true},
      {"book with a stale index", true, false},
  };
  AddBusinessRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.staleIndex) {
      MakeStaleIndex([this](const QStringList& s) { Exec(s); },
                     [this](const QString& sql) { return Rows(sql); });
    }
    const QByteArray before = BookBytesOnDisk();
    std::unique_ptr<testsupport::BookHolder> holder;
    const auto hold = [&holder] {
      holder = std::make_unique<testsupport::BookHolder>(data::DataFilePath(), data::DatabasePassword());
    };
    if (!c.heldFromTheCheck) hold();
    QStringList stages;
    bool compacted = false;
    tools::MaintenanceOptions options;
    options.progress = [&](const QString& what, int) {
      if (!stages.contains(what)) stages << what;
      if (c.heldFromTheCheck && !holder) hold();
    };
    options.compact = [&compacted](const data::CompactionOptions& given) {
      compacted = true;
      return data::CompactDataFile(given);
    };

    const QString answer = RunDataMaintenance(tools::kRepairTables, options);

    ASSERT_TRUE(holder && holder->Held());
    EXPECT_EQ(answer,
              QStringLiteral("【修复数据】没有进行，数据文件未作改动。详细信息：") +
                  QStringLiteral("数据文件正被另一个运行中的程序使用（进程号 %1），请先关闭该程序后再试！")
                      .arg(holder->Pid()));
    EXPECT_EQ(stages,
              c.heldFromTheCheck ? QStringList{QStringLiteral("正在检查数据文件......")} : QStringList());
    EXPECT_FALSE(compacted);
    EXPECT_TRUE(BookBytesOnDisk() == before) << "the book was written";
    EXPECT_EQ(data::KeptBooks(), QStringList());
    holder->Release();
  }
}

TEST_F(MaintenanceTest, BaseEraseEmptiesTheBaseTablesButKeepsStaffAttachmentsAndDocuments) {
  AddBusinessRows();
  Exec({QStringLiteral("create table AA_upper(upperid INTEGER)"),
        QStringLiteral("insert into AA_upper values(1)")});
  const QStringList staff = Rows(QStringLiteral("select staffid,name,loginflag,gly_flag from aa_staff"));

  EXPECT_EQ(RunDataMaintenance(tools::kEraseBase), QString());

  for (const char* table :
       {"aa_company", "aa_department", "aa_chargetype", "aa_chargeaccount", "aa_chargeitem", "aa_invoicetype",
        "aa_remark", "aa_stafflvcfg", "aa_companytype", "aa_unit"}) {
    EXPECT_EQ(Count(QString::fromLatin1(table)), 0) << table;
  }
  EXPECT_EQ(Rows(QStringLiteral("select staffid,name,loginflag,gly_flag from aa_staff")), staff);
  EXPECT_EQ(Rows(QStringLiteral("select distinct department_name from aa_staff")), QStringList{""});
  EXPECT_EQ(Count(QStringLiteral("aa_picfile")), 1);
  EXPECT_EQ(Count(QStringLiteral("ss_sale")), 2);
  EXPECT_EQ(Count(QStringLiteral("xt_log")), 1);
  EXPECT_EQ(Count(QStringLiteral("AA_upper")), 1);
  EXPECT_EQ(Count(QStringLiteral("xt_accountset")), 21);
  EXPECT_EQ(Count(QStringLiteral("xt_billconfig")), 7);
}

TEST_F(MaintenanceTest, BusinessEraseEmptiesDocumentsAndLogsAndSetsBalancesBack) {
  AddBusinessRows();
  Exec({QStringLiteral("create table tmp_left(a INTEGER)"), QStringLiteral("insert into tmp_left values(1)"),
        QStringLiteral("create table sm_sms(smsid INTEGER)"), QStringLiteral("insert into sm_sms values(1)"),
        QStringLiteral("create table sm_keep(keepid INTEGER)"),
        QStringLiteral("insert into sm_keep values(1)")});
  const int printStyles = Count(QStringLiteral("pr_printcfg"));

  EXPECT_EQ(RunDataMaintenance(tools::kEraseBusiness), QString());

  for (const char* table : {"ss_sale", "ss_invoicebill", "aa_picfile", "xt_log", "tmp_left", "sm_sms"}) {
    EXPECT_EQ(Count(QString::fromLatin1(table)), 0) << table;
  }
  EXPECT_EQ(Count(QStringLiteral("xt_baklog")), 1);
  EXPECT_EQ(Count(QStringLiteral("sm_keep")), 1);
  EXPECT_EQ(Count(QStringLiteral("pr_printcfg")), printStyles);
  EXPECT_EQ(Rows(QStringLiteral("select name from aa_company")), QStringList{"北京公司"});
  EXPECT_EQ(Rows(QStringLiteral("select chargeaccountid,qc_amt,dq_amt from aa_chargeaccount order by 1")),
            QStringList({"1,0,0", "2,0,0"}));
  EXPECT_EQ(Rows(QStringLiteral("select distinct department_name from aa_staff")), QStringList{"财务部"});
}

TEST_F(MaintenanceTest, AFailingEraseChangesNothingAndSaysWhy) {
  struct Case {
    int mode;
    QString lockedTable;
    QString prefix;
  };
  const QList<Case> cases = {
      {tools::kEraseBase, QStringLiteral("aa_unit"), QStringLiteral("初始化基础失败！详情：")},
      {tools::kEraseBusiness, QStringLiteral("xt_log"), QStringLiteral("初始化业务失败！详情：")},
  };
  AddBusinessRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Exec({QStringLiteral("insert into ") + c.lockedTable + QStringLiteral(" default values"),
          QStringLiteral("create trigger locked before delete on ") + c.lockedTable +
              QStringLiteral(" begin select raise(abort,'表已锁定'); end")});
    const QStringList before = Dump();

    const QString answer = RunDataMaintenance(c.mode);

    EXPECT_TRUE(answer.startsWith(c.prefix)) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("表已锁定"))) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith(QStringLiteral("\r\n！")));
    EXPECT_EQ(Dump(), before);
    Exec({QStringLiteral("drop trigger locked")});
  }
}

TEST_F(MaintenanceTest, AModeOutsideTheFiveChangesNothing) {
  AddBusinessRows();
  const QStringList before = Dump();
  for (int mode : {-1, 5, 99}) {
    EXPECT_EQ(RunDataMaintenance(mode), QString()) << mode;
  }
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace maintenancetest
