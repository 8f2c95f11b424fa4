// Shared helpers against bare sqlite3 on the factory schema:
// (a) page 1 of the income-bill list (30 rows) with its total count, over
//     1,000,000 ss_sale rows with the bill list's joins and a one-month filter,
//     through OpenPagedQuery, against the same two statements stepped by hand;
// (b) a key allocation plus one insert in one transaction, against a bare
//     single-row insert transaction.
// The 1,000,000-row file is built once beside the program and reused.
#include <benchmark/benchmark.h>

#include <QDate>
#include <stdexcept>

#include "BareRows.h"
#include "BenchPooledFile.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/TableKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"

namespace {

using plat::db::Connection;
using plat::db::Query;

constexpr int kBills = 1000000;
constexpr int kCompanies = 2000;
constexpr int kInvoices = 20000;
const QString kDef = QStringLiteral("bench_core");

const QString kSaleListFrom = QStringLiteral(
    "(((ss_sale a left join aa_company b on a.companyid=b.companyid) left join aa_companytype c on "
    "b.companytypeid=c.companytypeid) left join ss_invoicebill d on a.invoicebillid=d.invoicebillid)");
const QString kSaleListFields = QStringLiteral(
    "a.*,IIF(a.billtype=0,a.t_amt,0) as by_s_t_amt,IIF(a.billtype=1,a.t_amt,0) as by_f_t_amt,"
    "(IIF(a.billtype=0,a.t_amt,0)-IIF(a.billtype=1,a.t_amt,0)) as by_c_t_amt,b.name as by_companyname,"
    "c.name as by_companytype,d.billdate as by_fp_billdate,d.billcode as by_fp_billcode,d.actdate as "
    "by_fp_actdate,d.fplb_name as by_fplb_name,d.fplb_no as by_fplb_no,IIF(d.t_amt is null,0,d.t_amt) as "
    "by_fp_t_amt,IIF(d.yj_amt is null,0,d.yj_amt) as by_fp_yj_amt,IIF(d.wj_amt is null,0,d.wj_amt) as "
    "by_fp_wj_amt");
const QString kFilter = QStringLiteral("a.billtype=0 and a.actdate>='2024-03-01' and a.actdate<'2024-04-01'");
const QString kOrder = QStringLiteral("a.saleid desc");

// Types, counterparties, invoices and the bills, in one transaction.
void InsertBills(sqlite3* db) {
  BenchExec(db, QStringLiteral("BEGIN IMMEDIATE"));
  for (int t = 1; t <= 20; ++t) {
    BenchExec(
        db,
        QStringLiteral(
            "insert into aa_companytype(companytypeid,name,tablecode,levelcode) values(%1,'类别%1','%1','0')")
            .arg(t));
  }
  for (int c = 1; c <= kCompanies; ++c) {
    BenchExec(db, QStringLiteral("insert into aa_company(companyid,tablecode,name,companytypeid) "
                                 "values(%1,'DW%1','往来单位%1',%2)")
                      .arg(c)
                      .arg(1 + c % 20));
  }
  for (int i = 1; i <= kInvoices; ++i) {
    BenchExec(db, QStringLiteral(
                      "insert into ss_invoicebill(invoicebillid,billtype,billcode,companyid,billdate,actdate,"
                      "fplb_name,t_amt,yj_amt,wj_amt) values(%1,0,'KP-%1',%2,'2024-01-02','2024-01-02',"
                      "'增值税普通发票',100,40,60)")
                      .arg(i)
                      .arg(1 + i % kCompanies));
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      db,
      "insert into ss_sale(saleid,billdate,op_name,billtype,billcode,company_name,companyid,actdate,"
      "jsfs_name,jszh_name,jbr_name,m_summary,department_name,ywxm_name,invoicebillid,t_amt)"
      " values(?1,?2,'管理员',?1 % 2,'SR-' || ?1,'往来单位',?3,?2,'现金','现金','张三',"
      "'购买办公用品一批','财务部','日常业务',?4,?1 * 0.25)",
      -1, &stmt, nullptr);
  const QDate first(2023, 1, 1);
  for (int i = 1; i <= kBills; ++i) {
    const QByteArray date = first.addDays(i % 1096).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, date.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 3, 1 + i % kCompanies);
    sqlite3_bind_int(stmt, 4, i % 50 == 0 ? 1 + i % kInvoices : 0);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchExec(db, QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_sale'").arg(kBills));
  BenchExec(db, QStringLiteral("COMMIT"));
}

// Inserts with the indexes dropped and built again afterwards: much faster than 1,000,000 index updates.
void FillBills(sqlite3* db) {
  WithIndexesDropped(db, "ss_sale", [db] { InsertBills(db); });
}

struct BenchData : BenchPooledFile {
  BenchData() : BenchPooledFile(QStringLiteral("bench_core_bills"), kDef, FillBills) {
    core::ListPageSize = 30;
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

// (a) through the helper: private pooled connection, count, page, rows into the target.
void BM_BillListPage_OpenPagedQuery(benchmark::State& state) {
  Data();
  plat::db::MemTable target;
  for (auto _ : state) {
    const core::QueryCounts counts = core::OpenPagedQuery(&target, 1, kSaleListFrom, kSaleListFields, kOrder,
                                                          QStringLiteral("saleid"), 1, kFilter);
    if (!counts.loaded || target.RecordCount() != 30) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(counts.rowCount);
  }
}
BENCHMARK(BM_BillListPage_OpenPagedQuery)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// (a) the same two statements prepared and stepped by hand on one handle, values read by storage class.
void BM_BillListPage_Bare(benchmark::State& state) {
  BenchData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  const QByteArray count =
      (QStringLiteral("select count(1) as iCnt from ") + kSaleListFrom + QStringLiteral(" where ") + kFilter)
          .toUtf8();
  const QByteArray page = (QStringLiteral("select ") + kSaleListFields + QStringLiteral(" from ") +
                           kSaleListFrom + QStringLiteral(" where ") + kFilter +
                           QStringLiteral(" order by ") + kOrder + QStringLiteral(" LIMIT 30 OFFSET 0"))
                              .toUtf8();
  for (auto _ : state) {
    if (StepCountAndPage(db, count, page) != 30) state.SkipWithError("wrong row count");
  }
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_BillListPage_Bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// (b) the savers' pattern: private pooled connection, BEGIN IMMEDIATE, key from xt_tablekey, bound insert,
// commit.
void BM_KeyAndInsert(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    Connection connection(kDef);
    plat::db::TransactionGuard transaction(connection);
    Query read(connection), write(connection);
    const int key = core::GetNextTableKey(QStringLiteral("xt_baklog"), read, write);
    write.Close();
    write.SetSQL(QStringLiteral(
        "insert into xt_baklog(accountname,bakdate,bakfile,operator,baklogid)values(?,?,?,?,?)"));
    write.Bind(1, QStringLiteral("手动备份"));
    write.Bind(2, QStringLiteral("2024-03-05 14:07:31"));
    write.Bind(3, QStringLiteral("/data/20240305140731.zip"));
    write.Bind(4, QStringLiteral("管理员"));
    write.Bind(5, key);
    write.ExecSQL();
    transaction.Commit();
  }
}
BENCHMARK(BM_KeyAndInsert)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(1)->MinTime(3);

// (b) a bare single-row insert transaction on one handle, the key counted in the program.
void BM_Insert_Bare(benchmark::State& state) {
  BenchData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  int key = 0;
  {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select ifnull(max(baklogid),0) from xt_baklog", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    key = sqlite3_column_int(stmt, 0) + 1000000;
    sqlite3_finalize(stmt);
  }
  for (auto _ : state) {
    BenchExec(db, QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db, "insert into xt_baklog(accountname,bakdate,bakfile,operator,baklogid)values(?,?,?,?,?)", -1,
        &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "手动备份", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, "2024-03-05 14:07:31", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, "/data/20240305140731.zip", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 4, "管理员", -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 5, ++key);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    BenchExec(db, QStringLiteral("COMMIT"));
  }
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_Insert_Bare)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(1)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
