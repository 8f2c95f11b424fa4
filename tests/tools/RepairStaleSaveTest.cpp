// 修复数据 over the pages of one save that the disk lost (a write cache that
// drops the last writes of a commit: the table's page and an index's page
// together, or one alone), on a real data file: a row whose last saved side
// the book cannot show is named with both sides and asked about, whatever the
// number of rows that differ beside it; 否 leaves the file byte for byte; the
// repair never answers "修复成功！" over a book that lost a change of an
// indexed column. The census at benchmark size: bench/repair_census.sh.
#include <QFile>
#include <QMap>
#include <cstdio>
#include <random>

#include "MaintenanceFixture.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/Files.h"
#include "support/SavePages.h"
#include "tools/DataMaintenance.h"

namespace maintenancetest {
namespace {

using testsupport::MappedPage;
using testsupport::PageKind;

// Bills of both kinds over three counterparties, codes SR-<id>.
QStringList BillsBook(int bills) {
  return {QStringLiteral(
              "insert into aa_company(companyid,name) values(901,'甲公司'),(902,'乙公司'),(903,'丙公司')"),
          QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                         "insert into ss_sale(saleid,billtype,billcode,companyid,actdate,billdate,t_amt,"
                         "billstate,jszh_name,jsfs_name,invoicebillid) "
                         "select i, i%2, 'SR-'||i, 901+i%3, '2024-03-0'||(1+i%5), '2024-02-0'||(1+i%7), "
                         "i*1.25, 0, '现金', '转账', 0 from n")
              .arg(bills)};
}

// Every column an index of the bills covers, each bill's, in key order.
QStringList IndexedBillColumns(const QString& path) {
  const plat::db::UniqueHandle db(
      plat::db::OpenKeyedHandle(path, data::DatabasePassword(), plat::db::OpenMode::ReadOnly));
  return plat::db::FirstColumnTexts(
      db.get(),
      QStringLiteral("select saleid||'|'||billtype||'|'||ifnull(billcode,'')||'|'||companyid||'|'||"
                     "ifnull(actdate,'')||'|'||ifnull(billdate,'')||'|'||billstate||'|'||t_amt||'|'||"
                     "ifnull(jszh_name,'')||'|'||ifnull(jsfs_name,'')||'|'||invoicebillid "
                     "from ss_sale not indexed order by saleid"));
}

// The data file and its write-ahead log, byte for byte.
QByteArray BookBytes() {
  const QString wal = data::DataFilePath() + QStringLiteral("-wal");
  return plat::fs::ReadWholeFile(data::DataFilePath()) +
         (QFile::exists(wal) ? plat::fs::ReadWholeFile(wal) : QByteArray());
}

void ClosePool() { ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0))); }

class RepairStaleSaveTest : public MaintenanceTest {
 protected:
  // The save run, then of the pages it wrote those `lose` picks put back as
  // they were before it; the book as the save left it is kept as `saved`.
  void LoseSave(const QStringList& save,
                const std::function<QVector<qint64>(const QVector<MappedPage>&)>& lose) {
    const QString before = m_app->Path() + QStringLiteral("/before.mdb");
    const QString saved = m_app->Path() + QStringLiteral("/saved.mdb");
    QFile::remove(before);
    QFile::remove(saved);
    ClosePool();
    ASSERT_TRUE(QFile::copy(data::DataFilePath(), before));
    plat::db::ConnectionPool::instance().SetActive(true);
    Exec(save);
    ClosePool();
    ASSERT_TRUE(QFile::copy(data::DataFilePath(), saved));
    m_saved = saved;
    const QVector<qint64> pages =
        lose(testsupport::PagesChangedSince(data::DataFilePath(), before, data::DatabasePassword()));
    ASSERT_FALSE(pages.isEmpty());
    testsupport::PutBackPages(data::DataFilePath(), before, data::DatabasePassword(), pages);
  }

  // The repair, answered 否 when it asks.
  QString RepairAnsweringNo(QStringList* questions = nullptr) {
    plat::db::ConnectionPool::instance().SetActive(true);
    tools::MaintenanceOptions options;
    options.consent = [questions](const QString& question) {
      if (questions) *questions << question;
      return false;
    };
    return tools::RunDataMaintenance(tools::kRepairTables, options);
  }

  QString m_saved;
};

// The pages of `owner` among those a save wrote.
QVector<qint64> PagesOf(const QVector<MappedPage>& pages, const QString& owner, PageKind kind) {
  QVector<qint64> of;
  for (const MappedPage& page : pages) {
    if (page.owner == owner && page.kind == kind) of << page.number;
  }
  return of;
}

// A bill's counterparty changed (ix_ss_sale_company alone covers it) and its
// table leaf lost, beside an index whose root lost its cells (every bill
// missing from it): below and past the 20,000 rows kept to be told, the bill
// is named with both sides and the repair asks; 否 keeps the file.
TEST_F(RepairStaleSaveTest, AChangeOneIndexAloneShowsIsAskedAboutWhateverDiffersBesideIt) {
  for (const int bills : {320, 25000}) {
    SCOPED_TRACE(bills);
    if (bills != 320) {
      TearDown();
      SetUp();
    }
    Exec(BillsBook(bills));
    const qint64 bill = bills == 320 ? 300 : 24000;  // of 甲公司 (901)
    LoseSave({QStringLiteral("update ss_sale set companyid=903 where saleid=%1").arg(bill)},
             [](const QVector<MappedPage>& pages) {
               return PagesOf(pages, QStringLiteral("ss_sale"), PageKind::TableLeaf);
             });
    testsupport::EmptyIndexRoot(data::DataFilePath(), data::DatabasePassword(),
                                QStringLiteral("ix_ss_sale_code"));
    const QByteArray damaged = BookBytes();

    QStringList questions;
    const QString answer = RepairAnsweringNo(&questions);

    const QString named =
        QStringLiteral("收入单 单号 SR-%1 的往来单位：账上为【甲公司】，索引中为【丙公司】").arg(bill);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("【修复数据】没有进行，数据文件未作改动：")))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(named)) << answer.toStdString();
    ASSERT_EQ(questions.size(), 1) << answer.toStdString();
    EXPECT_TRUE(questions[0].contains(named)) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(
        QStringLiteral("按账上的内容修复后：收入单 单号 SR-%1 的往来单位将为【甲公司】").arg(bill)))
        << questions[0].toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("条记录与账上所列不符"))) << answer.toStdString();
    ClosePool();
    EXPECT_TRUE(BookBytes() == damaged) << "the book was written";
  }
}

// A bill's code changed; its table leaf and the page of one of the two
// indexes over codes lost together: the index that was lost agrees with the
// stale table, so the other, current one looks stale. The repair cannot tell
// this from a lost page of that index alone: it asks, naming both codes.
TEST_F(RepairStaleSaveTest, ATableAndOneOfTwoIndexesLostTogetherAreAskedAbout) {
  Exec(BillsBook(320));
  LoseSave({QStringLiteral("update ss_sale set billcode='SR-NEW' where saleid=200")},
           [](const QVector<MappedPage>& pages) {
             return PagesOf(pages, QStringLiteral("ss_sale"), PageKind::TableLeaf) +
                    PagesOf(pages, QStringLiteral("ix_ss_sale_code"), PageKind::IndexLeaf);
           });
  const QByteArray damaged = BookBytes();

  QStringList questions;
  const QString answer = RepairAnsweringNo(&questions);

  EXPECT_TRUE(answer.startsWith(QStringLiteral("【修复数据】没有进行，数据文件未作改动：")))
      << answer.toStdString();
  EXPECT_TRUE(answer.contains(QStringLiteral("单号：账上为【SR-200】，索引中为【SR-NEW】")))
      << answer.toStdString();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("单号将为【SR-200】"))) << questions[0].toStdString();
  ClosePool();
  EXPECT_TRUE(BookBytes() == damaged) << "the book was written";
}

// The census of the repair: books of REPAIR_CENSUS_BILLS bills (a list;
// 320 unless given), REPAIR_CENSUS_SEEDS saves on each (24 unless given),
// each a bill's change, deletion or a new bill, then one or two of the pages
// the save wrote put back, or the table's page beside an index root that
// lost its cells. No "修复成功！" over a book that differs from the last saved one in a
// column an index covers, unless no check could see it (every page that
// shows the change lost with it: the book agrees with itself); every other
// answer leaves the file byte for byte.
TEST_F(RepairStaleSaveTest, CensusNoRepairDoneOverALostChangeOfAnIndexedColumn) {
  QList<int> sizes;
  for (const QString& size : qEnvironmentVariable("REPAIR_CENSUS_BILLS", QStringLiteral("320")).split(u','))
    sizes << size.toInt();
  const int seeds = qEnvironmentVariableIntValue("REPAIR_CENSUS_SEEDS") > 0
                        ? qEnvironmentVariableIntValue("REPAIR_CENSUS_SEEDS")
                        : 24;
  const quint32 seed = qEnvironmentVariableIsSet("REPAIR_CENSUS_SEED")
                           ? quint32(qEnvironmentVariableIntValue("REPAIR_CENSUS_SEED"))
                           : 20261228u;
  const QStringList indexes = {"ix_ss_sale_type_act",   "ix_ss_sale_type_bill", "ix_ss_sale_state_act",
                               "ix_ss_sale_state_bill", "ix_ss_sale_company",   "ix_ss_sale_invoice",
                               "ix_ss_sale_code",       "ix_ss_sale_type_code", "ix_ss_sale_state_account"};
  for (const int bills : sizes) {
    SCOPED_TRACE(bills);
    TearDown();
    SetUp();
    Exec(BillsBook(bills));
    ClosePool();
    const QString base = m_app->Path() + QStringLiteral("/base.mdb");
    ASSERT_TRUE(QFile::copy(data::DataFilePath(), base));
    std::mt19937 random(seed + quint32(bills));
    QMap<QString, int> outcomes;
    int faults = 0, unseen = 0;
    for (int s = 0; s < seeds; ++s) {
      QFile::remove(data::DataFilePath());
      ASSERT_TRUE(QFile::copy(base, data::DataFilePath()));
      plat::db::ConnectionPool::instance().SetActive(true);
      const qint64 bill = qint64(random() % quint32(bills)) + 1;
      const int kind = int(random() % 8);
      const QString saves[] = {
          QStringLiteral("update ss_sale set companyid=case companyid when 903 then 901 else companyid+1 end "
                         "where saleid=%1"),
          QStringLiteral("update ss_sale set billcode=billcode||'-X' where saleid=%1"),
          QStringLiteral("update ss_sale set t_amt=t_amt+7 where saleid=%1"),
          QStringLiteral("update ss_sale set billdate='2024-04-01' where saleid=%1"),
          QStringLiteral("update ss_sale set invoicebillid=77 where saleid=%1"),
          QStringLiteral("update ss_sale set billstate=2 where saleid=%1"),
          QStringLiteral("delete from ss_sale where saleid=%1"),
          QStringLiteral("insert into ss_sale(saleid,billtype,billcode,companyid,actdate,billdate,t_amt) "
                         "values(%1+1000000,0,'SR-N%1',902,'2024-03-09','2024-03-09',3)")};
      // One page of the save lost, two, or the table's leaf lost beside an
      // index whose root lost its cells.
      const int mode = int(random() % 3);
      const int lost = mode == 1 ? 2 : 1;
      const bool emptied = mode == 2;
      const QString emptiedIndex = indexes[int(random() % quint32(indexes.size()))];
      LoseSave({saves[kind].arg(bill)}, [&](const QVector<MappedPage>& pages) {
        QVector<qint64> table = PagesOf(pages, QStringLiteral("ss_sale"), PageKind::TableLeaf);
        QVector<qint64> index;
        for (const MappedPage& page : pages) {
          if (page.owner.startsWith(QLatin1String("ix_ss_sale")) && page.kind == PageKind::IndexLeaf)
            index << page.number;
        }
        std::shuffle(index.begin(), index.end(), random);
        // The table's leaf and an index's, or indexes' alone.
        QVector<qint64> picked;
        const bool withTable = !table.isEmpty() && (emptied || random() % 2 == 0 || index.isEmpty());
        if (withTable) picked << table.front();
        for (const qint64 page : index) {
          if (picked.size() >= lost) break;
          picked << page;
        }
        return picked;
      });
      if (emptied) testsupport::EmptyIndexRoot(data::DataFilePath(), data::DatabasePassword(), emptiedIndex);
      bool sound = true;
      QString found;
      try {
        plat::db::CheckDatabaseFile(data::DataFilePath(), data::DatabasePassword(), data::DataFileTables(),
                                    plat::db::CheckDepth::Integrity);
      } catch (const std::exception& e) {
        sound = false;
        found = QString::fromUtf8(e.what());
      }
      const QByteArray damaged = BookBytes();
      const QString answer = RepairAnsweringNo();
      ClosePool();
      const QString what =
          QStringLiteral("save %1 of bill %2, %3 page(s) lost%4")
              .arg(kind)
              .arg(bill)
              .arg(lost)
              .arg(emptied ? QStringLiteral(", ") + emptiedIndex + QStringLiteral(" emptied") : QString());
      if (answer.startsWith(QStringLiteral("修复成功！"))) {
        ++outcomes[QStringLiteral("修复成功")];
        if (IndexedBillColumns(data::DataFilePath()) != IndexedBillColumns(m_saved)) {
          if (sound) {
            ++unseen;
          } else {
            ++faults;
            ADD_FAILURE() << what.toStdString() << ": " << answer.toStdString() << "\n"
                          << found.toStdString();
          }
        }
      } else {
        ++outcomes[answer.startsWith(QStringLiteral("【修复数据】没有进行")) ? QStringLiteral("asked, 否")
                                                                             : QStringLiteral("refused")];
        EXPECT_TRUE(BookBytes() == damaged) << what.toStdString() << ": the book was written";
      }
    }
    QStringList told;
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
      told << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf(
        "[ census ] %d bills, %d saves: %s; repaired over a lost change: %d (unseen by any check: %d)\n",
        bills, seeds, told.join(QStringLiteral(", ")).toUtf8().constData(), faults, unseen);
    EXPECT_EQ(faults, 0);
  }
}

}  // namespace
}  // namespace maintenancetest
