// Preparing 100 selected bills for print in one batch (style and template
// loaded once, each bill read from the database and laid out, 100 log rows
// and counts in one transaction) against the report engine preparing the
// same 100 pages from a plain in-memory dataset (the same template, each
// page laid out from a one-row table that is already in memory). A third
// figure shows the database share alone: 100 log rows and counts committed.
// Each bill starts with the log row of its save, and every timed run's log
// rows and counts are taken back untimed, so that the bills keep the short
// history of a real batch instead of one more print row per run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <memory>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "datamodule/TClt_DM1.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/ConnectionPool.h"
#include "platform/fs/Files.h"
#include "platform/report/TfrxReport.h"
#include "printing/BatchPrint.h"
#include "printing/BillPrintEngine.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "support/DbRows.h"

namespace {

constexpr int kBills = 100;

struct Setup {
  QTemporaryDir dir;
  std::unique_ptr<data::TClt_DM1> dm;
  QList<int> ids;
  std::vector<std::unique_ptr<plat::db::MemTable>> rows;  // one table per bill, for the plain run
  plat::report::TfrxReport plain;
  plat::db::MemTable plainData;

  Setup() {
    const QString factory = QStringLiteral(BENCH_FACTORY_DIR);
    for (const QString& name : {data::DataFileName(), data::GridCfgFileName(), data::UpdateCfgFileName()}) {
      QFile::copy(factory + QLatin1Char('/') + name, dir.filePath(name));
      QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    for (const char* folder : {"Print", "Print_bak"})
      plat::fs::CopyFolderTree(factory + QLatin1Char('/') + folder, dir.filePath(QLatin1String(folder)));
    core::AppBaseDir = dir.path();
    core::DbPoolName = QStringLiteral("bench_print_data");
    core::GridCfgPoolName = QStringLiteral("bench_print_grid");
    core::UpdateCfgPoolName = QStringLiteral("bench_print_update");
    core::CurrentStaffName = QStringLiteral("出纳");
    settings::CompanyName = QStringLiteral("测试公司");
    data::SetInstallDataDir(factory);
    data::OpenConnectionPool();
    dm = std::make_unique<data::TClt_DM1>();
    QStringList sql;
    for (int i = 1; i <= kBills; ++i) {
      sql << QStringLiteral(
                 "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,company_name,"
                 "jsfs_name,jszh_name,m_summary,t_amt,cnamt,y1,j1,f1) values(%1,0,'SR-20240305-%2',"
                 "'2024-03-05','2024-03-05','出纳','华东商贸','销售收入','现金','货款',%3,'壹佰元整','0','0',"
                 "'0')")
                 .arg(i)
                 .arg(i, 4, 10, QLatin1Char('0'))
                 .arg(100 + i);
      sql << QStringLiteral(
                 "insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid) values("
                 "'出纳','2024-03-05 09:00:00','【新增】单据','SR-20240305-%1',%2,0,%2)")
                 .arg(i, 4, 10, QLatin1Char('0'))
                 .arg(i);
      ids << i;
    }
    sql << QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values('xt_log',%1)")
               .arg(kBills);
    testsupport::ExecStatements(core::DbPoolName, sql);
    // The plain run: the same template, the same rows, read once into memory.
    plain.LoadFromFile(printing::TemplatePath(QStringLiteral("ss_sale_s1.fr3")));
    plain.SetDataset(QStringLiteral("frxDBDataset1"), &plainData);
    for (int id : ids) {
      auto row = std::make_unique<plat::db::MemTable>();
      core::OpenQueryToMemTable(row.get(), core::SaleListFrom, shell::MakeBillPrintFields(),
                                QStringLiteral("saleid"), QStringLiteral("saleid"),
                                QStringLiteral("saleid=") + QString::number(id));
      rows.push_back(std::move(row));
    }
  }
};

Setup& Data() {
  static Setup setup;
  return setup;
}

// Takes back what a timed run recorded: its log rows and the bills' counts.
void TakeBackPrints(benchmark::State& state) {
  state.PauseTiming();
  testsupport::ExecStatements(core::DbPoolName,
                              {QStringLiteral("delete from xt_log where logid>%1").arg(kBills),
                               QStringLiteral("update ss_sale set printqty=0")});
  state.ResumeTiming();
}

void BM_PrepareSaleBills(benchmark::State& state) {
  Setup& s = Data();
  for (auto _ : state) {
    const printing::PrintOutcome outcome = printing::PrepareSaleBills(s.ids, 1, false);
    if (!outcome.ok || s.dm->Report.PreparedPageCount() != kBills) state.SkipWithError("batch failed");
    TakeBackPrints(state);
  }
}
BENCHMARK(BM_PrepareSaleBills)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PlainDatasetPages(benchmark::State& state) {
  Setup& s = Data();
  for (auto _ : state) {
    for (int i = 0; i < kBills; ++i) {
      s.plainData.AssignData(*s.rows[i]);
      s.plain.PrepareReport(i == 0);
    }
    if (s.plain.PreparedPageCount() != kBills) state.SkipWithError("plain run failed");
  }
}
BENCHMARK(BM_PlainDatasetPages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_RecordOnly(benchmark::State& state) {
  Setup& s = Data();
  QList<printing::PrintedBill> bills;
  for (int id : s.ids) bills.append({id, QStringLiteral("x")});
  for (auto _ : state) {
    printing::RecordPrints(bills, QStringLiteral("样式"), false);
    TakeBackPrints(state);
  }
}
BENCHMARK(BM_RecordOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Data().dm.reset();
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  return 0;
}
