// The data import of income bills: 10,000 bill rows read from an .xlsx and
// stored one by one through the import run (look-ups, save engine, one
// transaction per bill) against a bare baseline that reads the same cells
// with a reader that is not the program's own (a plain streaming XML read of
// the package's parts, BareSheetRows.h) and inserts the same rows in 10,000
// bare single-row transactions on the same kind of data file. Each run works
// on a fresh copy of the factory data file. A third case times a tiny
// workbook naming a far cell (a million mostly blank rows). Run the two interleaved:
//   bench_import --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//                --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "BareSheetRows.h"
#include "BenchPooledFile.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"
#include "tools/ImportFields.h"
#include "tools/ImportRun.h"

namespace {

constexpr int kRows = 10000;
const QDate kDay0(1899, 12, 30);

// The workbook: a typed code, dates, an amount, category, account, handler,
// summary and one of 50 counterparties per row.
struct Workbook {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("bills.xlsx"));
  Workbook() {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "收入单");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* header[] = {"单据编号", "开单日期", "收入金额", "记账日期", "收入类别",
                            "收入账户", "经办人",   "摘要",     "往来单位"};
    for (int c = 0; c < 9; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    for (int r = 1; r <= kRows; ++r) {
      const QByteArray code = "IMP-" + QByteArray::number(r);
      const QByteArray company = "往来单位" + QByteArray::number(r % 50);
      worksheet_write_string(sheet, lxw_row_t(r), 0, code.constData(), nullptr);
      worksheet_write_number(sheet, lxw_row_t(r), 1, 45356 - r % 300, date);
      worksheet_write_number(sheet, lxw_row_t(r), 2, r * 0.25, nullptr);
      worksheet_write_number(sheet, lxw_row_t(r), 3, 45356 - r % 300, date);
      worksheet_write_string(sheet, lxw_row_t(r), 4, "服务收入", nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 5, "现金", nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 6, "李四", nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 7, "咨询服务费", nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 8, company.constData(), nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("workbook not written");
  }
};

Workbook& Sheet() {
  static Workbook book;
  return book;
}

// A program folder with a fresh copy of the factory data file registered as DbPoolName.
struct Program : BenchFreshProgram {
  explicit Program(const QString& name) : BenchFreshProgram(name, BenchFactoryDataFile()) {}
};

void BM_ImportTenThousandBills(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Program program(QStringLiteral("bench_import_run"));
    state.ResumeTiming();
    auto sheet = plat::sheet::SheetSource::Open(Sheet().path);
    sheet->SelectSheet(QStringLiteral("收入单"));
    tools::ImportContext context;
    tools::PrepareImportContext(context, tools::kImportIncomeBills,
                                tools::BuildImportMap(tools::kImportIncomeBills, sheet->ColumnNames()));
    const tools::ImportRunSummary summary = tools::ImportSheetRows(context, *sheet, {});
    if (summary.imported != kRows) {
      state.SkipWithError(summary.failureLines.value(0).toUtf8().constData());
      break;
    }
  }
}
BENCHMARK(BM_ImportTenThousandBills)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BareReadAndInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Program program(QStringLiteral("bench_import_bare"));
    state.ResumeTiming();
    const std::vector<QStringList> rows = ReadSheetBare(Sheet().path);
    sqlite3* db = plat::db::OpenKeyedHandle(program.file, program.password, plat::db::OpenMode::ReadWrite);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into ss_sale(saleid,billcode,billdate,t_amt,actdate,jsfs_name,jszh_name,jbr_name,"
        "m_summary,company_name)values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
        -1, &stmt, nullptr);
    for (size_t r = 1; r < rows.size(); ++r) {
      BenchExec(db, "BEGIN IMMEDIATE");
      sqlite3_bind_int(stmt, 1, int(r));
      for (int c = 0; c < rows[r].size(); ++c) {
        // The two date columns hold day numbers: the table takes "yyyy-mm-dd".
        const QByteArray text = c == 1 || c == 3
                                    ? kDay0.addDays(rows[r][c].toLongLong()).toString(Qt::ISODate).toUtf8()
                                    : rows[r][c].toUtf8();
        sqlite3_bind_text(stmt, c + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
      }
      if (sqlite3_step(stmt) != SQLITE_DONE) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
      sqlite3_reset(stmt);
      BenchExec(db, "COMMIT");
    }
    sqlite3_finalize(stmt);
    plat::db::CloseHandle(db);
  }
}
BENCHMARK(BM_BareReadAndInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A workbook of a few hundred bytes: five bills, blank rows between them and
// one cell at XFD1048576, so the sheet reaches a million rows. Read and
// imported whole; the target is under 2 s.
struct FarCellWorkbook {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("far.xlsx"));
  FarCellWorkbook() {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "收入单");
    const char* header[] = {"收入金额", "收入类别", "收入账户"};
    for (int c = 0; c < 3; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    for (int r = 1; r <= 5; ++r) {
      worksheet_write_number(sheet, lxw_row_t(2 * r), 0, r, nullptr);
      worksheet_write_string(sheet, lxw_row_t(2 * r), 1, "服务收入", nullptr);
      worksheet_write_string(sheet, lxw_row_t(2 * r), 2, "现金", nullptr);
    }
    worksheet_write_string(sheet, 1048575, 16383, "x", nullptr);
    if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("workbook not written");
  }
};

void BM_ImportFarCellWorkbook(benchmark::State& state) {
  static FarCellWorkbook far;
  for (auto _ : state) {
    state.PauseTiming();
    Program program(QStringLiteral("bench_import_far"));
    state.ResumeTiming();
    auto sheet = plat::sheet::SheetSource::Open(far.path);
    sheet->SelectSheet(QStringLiteral("收入单"));
    tools::ImportContext context;
    tools::PrepareImportContext(context, tools::kImportIncomeBills,
                                tools::BuildImportMap(tools::kImportIncomeBills, sheet->ColumnNames()));
    const tools::ImportRunSummary summary = tools::ImportSheetRows(context, *sheet, {});
    if (summary.imported != 5) {
      state.SkipWithError("the five bills were not imported");
      break;
    }
    state.counters["blank_rows"] = summary.blankRows;
  }
}
BENCHMARK(BM_ImportFarCellWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
