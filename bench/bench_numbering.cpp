// The code of a new income bill under the shipped rule (a serial per day
// prefix, "SR-yyyymmdd-nnnn"), made inside a write transaction as the save
// does it, in a file with 1,000,000 income bills against one with 1,000. Both
// files hold 500 bills a day, so today's prefix has as many codes in either;
// only the size of the table differs. And busy days: 200 codes made and rows
// inserted, each in its own write transaction rolled back, against the same
// inserts with the code given (interleaved rounds, medians), on a day of
// 9,000 bills (the serials still fit their four digits), of 20,000 (they
// outgrew them) and of 20,000 with bills deleted inside the run (one in
// seven past 10,000 and the 900 from 15,000). The files are built once beside
// the program and reused.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <stdexcept>
#include <vector>

#include "BenchDataFile.h"
#include "BenchInterleaved.h"
#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"
#include "records/BillCode.h"

namespace {

constexpr int kBillsPerDay = 500;
const QDate kFirstDay(2019, 1, 1);

void Exec(sqlite3* db, const QString& sql) {
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

// The last day that holds bills: the benchmark's "today".
QDate LastDay(int bills) { return kFirstDay.addDays((bills - 1) / kBillsPerDay); }

// Income bills coded SR-<day>-0001 ... 0500 day after day (or `perDay` a day,
// serials wider than four digits past 9999); indexes dropped while filling.
void FillBills(sqlite3* db, int bills, int perDay = kBillsPerDay) {
  std::vector<std::pair<QString, QString>> indexes;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "select name, sql from sqlite_master where type='index' and tbl_name='ss_sale'", -1,
                     &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW) {
    indexes.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))),
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1))));
  }
  sqlite3_finalize(list);
  for (const auto& index : indexes) Exec(db, QStringLiteral("drop index ") + index.first);
  Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into ss_sale(saleid,billdate,actdate,billtype,billcode,company_name,t_amt)"
                     " values(?1,?2,?2,0,?3,'往来单位',100)",
                     -1, &stmt, nullptr);
  for (int i = 0; i < bills; ++i) {
    const QDate day = kFirstDay.addDays(i / perDay);
    const QByteArray date = day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    const QByteArray code = QStringLiteral("SR-%1-%2")
                                .arg(day.toString(QStringLiteral("yyyyMMdd")))
                                .arg(i % perDay + 1, 4, 10, QLatin1Char('0'))
                                .toUtf8();
    sqlite3_bind_int(stmt, 1, i + 1);
    sqlite3_bind_text(stmt, 2, date.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, code.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  Exec(db, QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_sale'").arg(bills));
  Exec(db, QStringLiteral("COMMIT"));
  for (const auto& index : indexes) Exec(db, index.second);
}

struct BenchFile {
  QString definition;
  QDate today;
};

BenchFile Prepare(int bills) {
  static QTemporaryDir appDir;  // the program folder (error log)
  static const QByteArray password = BenchFactoryPassword();
  static std::map<int, BenchFile> prepared;
  if (auto found = prepared.find(bills); found != prepared.end()) return found->second;
  const QString definition = QStringLiteral("bench_numbering_%1").arg(bills);
  const QString path = QStringLiteral(BENCH_DATA_DIR "/bench_numbering_%1.mdb").arg(bills);
  EnsureBenchDataFile(path, QStringLiteral(BENCH_FACTORY_DIR "/TP_datacfg" BENCH_VERSION ".mdb"), password,
                      [bills](sqlite3* db) { FillBills(db, bills); });
  plat::db::ConnectionPool::instance().AddDefinition(definition, path, password, false);
  core::AppBaseDir = appDir.path();
  return prepared[bills] = BenchFile{definition, LastDay(bills)};
}

// One code on a pooled connection inside BEGIN IMMEDIATE ... ROLLBACK.
void BM_NextBillCode(benchmark::State& state) {
  const int bills = int(state.range(0));
  const BenchFile file = Prepare(bills);
  plat::Clock::SetFixed(QDateTime(file.today, QTime(15, 0, 0)));
  const QString expected = QStringLiteral("SR-%1-%2")
                               .arg(file.today.toString(QStringLiteral("yyyyMMdd")))
                               .arg((bills - 1) % kBillsPerDay + 2, 4, 10, QLatin1Char('0'));
  plat::db::Connection connection(file.definition);
  connection.Open();
  for (auto _ : state) {
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query query(connection);
    const QString code = records::MakeBillCode(records::kBillConfigIncome, query);
    if (code != expected) state.SkipWithError(("unexpected code " + code.toStdString()).c_str());
    benchmark::DoNotOptimize(code.constData());
  }
  plat::Clock::Reset();
}
BENCHMARK(BM_NextBillCode)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->MinWarmUpTime(1)
    ->MinTime(3);

// For comparison: the maximum over every income bill whose code contains
// today's prefix anywhere, the scan a pattern with a leading "%" forces.
void BM_PrefixAnywhereScan_Bare(benchmark::State& state) {
  const int bills = int(state.range(0));
  const BenchFile file = Prepare(bills);
  sqlite3* db = plat::db::OpenKeyedHandle(QStringLiteral(BENCH_DATA_DIR "/bench_numbering_%1.mdb").arg(bills),
                                          BenchFactoryPassword(), plat::db::OpenMode::ReadWrite);
  const QByteArray sql = QStringLiteral(
                             "select max(substr(billcode,13)) from ss_sale where billtype=0 and "
                             "billcode like '%SR-%1-%'")
                             .arg(file.today.toString(QStringLiteral("yyyyMMdd")))
                             .toUtf8();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    sqlite3_step(stmt);
    benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_PrefixAnywhereScan_Bare)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->MinTime(1);

constexpr int kSavesPerRun = 200;

// A file whose one day, the benchmark's today, holds `bills` income bills,
// less those `deletion` removes (a condition on saleid, the serial).
BenchFile PrepareBusyDay(int bills, const QString& deletion = QString()) {
  static const QByteArray password = BenchFactoryPassword();
  static std::map<QString, BenchFile> prepared;
  const QString name = QStringLiteral("bench_numbering_busy_day_%1%2")
                           .arg(bills)
                           .arg(deletion.isEmpty() ? QString() : QStringLiteral("_deleted"));
  if (auto found = prepared.find(name); found != prepared.end()) return found->second;
  const QString path = QStringLiteral(BENCH_DATA_DIR "/") + name + QStringLiteral(".mdb");
  EnsureBenchDataFile(path, QStringLiteral(BENCH_FACTORY_DIR "/TP_datacfg" BENCH_VERSION ".mdb"), password,
                      [&](sqlite3* db) {
                        FillBills(db, bills, bills);
                        if (!deletion.isEmpty())
                          Exec(db, QStringLiteral("delete from ss_sale where ") + deletion);
                      });
  plat::db::ConnectionPool::instance().AddDefinition(name, path, password, false);
  return prepared[name] = BenchFile{name, kFirstDay};
}

// One insert of an income bill in its own write transaction, rolled back;
// its code made by the rule when `makeCode`, else given (serial `next`).
void SaveOnBusyDay(benchmark::State& state, const BenchFile& file, int next, bool makeCode) {
  plat::Clock::SetFixed(QDateTime(file.today, QTime(15, 0, 0)));
  const QString expected = QStringLiteral("SR-%1-%2")
                               .arg(file.today.toString(QStringLiteral("yyyyMMdd")))
                               .arg(next, 4, 10, QLatin1Char('0'));
  plat::db::Connection connection(file.definition);
  connection.Open();
  for (auto _ : state) {
    for (int i = 0; i < kSavesPerRun; ++i) {
      plat::db::TransactionGuard transaction(connection);
      plat::db::Query query(connection);
      const QString code = makeCode ? records::MakeBillCode(records::kBillConfigIncome, query) : expected;
      if (code != expected) state.SkipWithError(("unexpected code " + code.toStdString()).c_str());
      query.Close();
      query.SetSQL(
          QStringLiteral("insert into ss_sale(saleid,billdate,actdate,billtype,billcode,t_amt)"
                         " values(?,'2019-01-01','2019-01-01',0,?,100)"));
      query.Bind(1, 1000000);
      query.Bind(2, code);
      query.ExecSQL();
    }
  }
  plat::Clock::Reset();
}

InterleavedCase BusyDay(const char* name, int bills, const QString& deletion = QString()) {
  const auto run = [bills, deletion](benchmark::State& s, bool makeCode) {
    SaveOnBusyDay(s, PrepareBusyDay(bills, deletion), bills + 1, makeCode);
  };
  return {name, [run](benchmark::State& s) { run(s, true); }, [run](benchmark::State& s) { run(s, false); }};
}

void RegisterBusyDay(int rounds) {
  RegisterInterleaved(
      {BusyDay("save_on_a_day_of_9000_bills", 9000), BusyDay("save_on_a_day_of_20000_bills", 20000),
       BusyDay("save_on_a_day_of_20000_bills_some_deleted", 20000,
               QStringLiteral("(saleid>10000 and saleid%7=3) or saleid between 15000 and 15899"))},
      rounds);
}

}  // namespace

int main(int argc, char** argv) { return RunInterleaved(argc, argv, RegisterBusyDay); }
