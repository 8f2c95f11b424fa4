// The data import of income bills: 10,000 bill rows read from an .xlsx and
// stored one by one through the import run (look-ups, save engine, one
// transaction per bill) against a bare baseline that reads the same cells
// with a reader that is not the program's own (a plain streaming XML read of
// the package's parts, BareSheetRows.h) and inserts the same rows in 10,000
// bare single-row transactions on the same kind of data file. Each run works
// on a fresh copy of the factory data file. A third case times a tiny
// workbook naming a far cell (a million mostly blank rows). Two more cases
// time the question before a run of a workbook without codes imported again:
// 100,000 rows compared with the normal bills of a book of a million bills,
// beside the import's own reading and checking of the same rows' cells. And
// 2,000 of the rows imported through the wizard with the main window and its
// start page open.
// Run them interleaved:
//   bench_import --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//                --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <stdexcept>

#include "BareSheetRows.h"
#include "BenchMillionBook.h"
#include "BenchPooledFile.h"
#include "BenchQtMain.h"
#include "data/InstallSettings.h"
#include "data/PlannerStatistics.h"
#include "data/UpdateGlobals.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/sheet/SheetSource.h"
#include "platform/ui/WorkerRegistry.h"
#include "shell/TFrm_Main.h"
#include "tools/BillRows.h"
#include "tools/ImportContext.h"
#include "tools/ImportFields.h"
#include "tools/ImportRepeats.h"
#include "tools/ImportRun.h"
#include "tools/TFrm_AA_InputData1.h"

namespace {

constexpr int kRows = 10000;
const QDate kDay0(1899, 12, 30);

// The workbook: a typed code, dates, an amount, category, account, handler,
// summary and one of 50 counterparties per row.
struct Workbook {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("bills.xlsx"));
  explicit Workbook(int rows = kRows) {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "收入单");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* header[] = {"单据编号", "开单日期", "收入金额", "记账日期", "收入类别",
                            "收入账户", "经办人",   "摘要",     "往来单位"};
    for (int c = 0; c < 9; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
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

// ---- the question before a workbook without codes is imported again ---------------------------

constexpr int kQuestionRows = 100000;

// The million-bill book as the data file, its planner statistics in place.
struct MillionBook {
  QTemporaryDir appDir;
  QString path = MillionBookDir() + QStringLiteral("/million.mdb");
  MillionBook() {
    const QByteArray password = BenchFactoryPassword();
    EnsureBenchDataFile(path, BenchFactoryDataFile(), password, [](sqlite3* db) {
      WithIndexesDropped(db, "ss_sale", [db] { FillMillionBook(db); });
    });
    plat::db::ConnectionPool::instance().AddDefinition(QStringLiteral("bench_import_million"), path, password,
                                                       false);
    core::AppBaseDir = appDir.path();
    core::DbPoolName = QStringLiteral("bench_import_million");
    core::CurrentStaffName = QStringLiteral("管理员");
    plat::Clock::SetFixed(QDateTime(kMillionToday, QTime(10, 0)));
    if (!data::PlannerStatistics::Ensure()) throw std::runtime_error("planner statistics not written");
  }
};

// 100,000 income bills without codes: every other one alike to a normal
// income bill of the book (date, amount, counterparty, category, account),
// the others a cent apart from one.
struct CodelessWorkbook {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("again.xlsx"));
  CodelessWorkbook() {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "收入单");
    const char* header[] = {"开单日期", "收入金额", "收入类别", "收入账户", "往来单位"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    const QDate first = kMillionToday.addDays(-4 * 365);
    for (int r = 1; r <= kQuestionRows; ++r) {
      // Bill i of the book: an income bill (i even) that is not voided (i % 10 != 0).
      const qint64 i = 20LL * ((r - 1) / 2) + 2;
      const QByteArray day =
          first.addDays(i * (4 * 365) / kMillionBills).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
      const double amount = double(i % 1999) * 0.35 + (r % 2 == 0 ? 0.01 : 0);
      worksheet_write_string(sheet, lxw_row_t(r), 0, day.constData(), nullptr);
      worksheet_write_number(sheet, lxw_row_t(r), 1, amount, nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 2, ("类别" + QByteArray::number(1 + i % 40)).constData(),
                             nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 3, ("账户" + QByteArray::number(1 + i % 8)).constData(),
                             nullptr);
      worksheet_write_string(sheet, lxw_row_t(r), 4,
                             ("往来单位有限公司" + QByteArray::number(1 + i % 10000)).constData(), nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("workbook not written");
  }
};

// The book, the workbook read and the run's context, made once.
struct QuestionSetup {
  MillionBook book;
  CodelessWorkbook workbook;
  std::unique_ptr<plat::sheet::SheetSource> sheet;
  tools::ImportContext context;
  QuestionSetup() {
    sheet = plat::sheet::SheetSource::Open(workbook.path);
    sheet->SelectSheet(QStringLiteral("收入单"));
    tools::PrepareImportContext(context, tools::kImportIncomeBills,
                                tools::BuildImportMap(tools::kImportIncomeBills, sheet->ColumnNames()));
  }
};

QuestionSetup& Question() {
  static QuestionSetup setup;
  return setup;
}

void BM_QuestionBeforeCodelessRun(benchmark::State& state) {
  QuestionSetup& setup = Question();
  for (auto _ : state) {
    const tools::RepeatedBillRows found = tools::FindRepeatedBillRows(setup.context, *setup.sheet, {});
    if (found.sameBillRows != kQuestionRows / 2) {
      state.SkipWithError("not every other row was found in the book");
      break;
    }
    state.counters["rows_found"] = found.sameBillRows;
  }
}
BENCHMARK(BM_QuestionBeforeCodelessRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The baseline: the cells of the same rows read and checked as the run reads them.
void BM_ImportRowChecks(benchmark::State& state) {
  QuestionSetup& setup = Question();
  for (auto _ : state) {
    int read = 0;
    for (const int record : setup.sheet->FilledRecords()) {
      const plat::sheet::SheetSource& sheet = *setup.sheet;
      records::BillMatchKey key;
      QString code;
      const tools::ImportCellReader cell = [&sheet, record](const QString& column) {
        return sheet.CellText(record, column);
      };
      if (tools::ImportBillMatchKey(setup.context, cell, key, code)) ++read;
    }
    if (read != kQuestionRows) {
      state.SkipWithError("rows failed their checks");
      break;
    }
  }
}
BENCHMARK(BM_ImportRowChecks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The import as the operator runs it: the wizard's run on its worker, each
// row's line handed to the window, with the main window and its start page
// open (the page follows every saved bill with today's counters). 2,000 of
// the rows above (BENCH_WINDOW_ROWS others: 20,000 shows whether the result
// list's layout grows with the rows it holds); rows_per_s is the figure to
// hold against the run without the window (BM_ImportTenThousandBills).
const int kWindowRows = qEnvironmentVariableIntValue("BENCH_WINDOW_ROWS") > 0
                            ? qEnvironmentVariableIntValue("BENCH_WINDOW_ROWS")
                            : 2000;

void BM_ImportThroughTheWindowBesideTheStartPage(benchmark::State& state) {
  static Workbook book(kWindowRows);
  data::SetInstallDataDir(QStringLiteral(BENCH_FACTORY_DIR));
  data::UpdateInfoUrl = QStringLiteral("http://127.0.0.1:1/update.json");  // refused at once
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  const auto settled = [] { return plat::ui::WorkerRegistry::Running() == 0; };
  for (auto _ : state) {
    state.PauseTiming();
    Program program(QStringLiteral("bench_import_window"));
    auto main = std::make_unique<shell::TFrm_Main>();
    main->show();
    if (!PumpEventsUntil([&] { return main->StartPage() != nullptr && settled(); }, 60000)) {
      state.SkipWithError("the start page was not shown");
      break;
    }
    tools::TFrm_AA_InputData1 wizard;
    wizard.ImportKind = tools::kImportIncomeBills;
    wizard.show();
    wizard.OpenWorkbook(book.path);
    PumpEventsUntil(settled, 60000);
    wizard.BitBtn2->click();  // the mapping page
    PumpEventsUntil(settled, 60000);
    state.ResumeTiming();
    QElapsedTimer run;
    run.start();
    qint64 halfMs = -1;
    wizard.BitBtn2->click();  // 开始导入
    const bool ended = PumpEventsUntil(
        [&] {
          if (halfMs < 0 && wizard.ProgressBar1->value() >= kWindowRows / 2) halfMs = run.elapsed();
          return settled() && wizard.BitBtn1->isEnabled();
        },
        1800000);
    const qint64 allMs = run.elapsed();
    state.PauseTiming();
    // The rate of the first half of the rows and of the second: equal when a
    // row costs the same however many the list holds.
    if (halfMs > 0 && allMs > halfMs) {
      state.counters["first_half_rows_per_s"] = double(kWindowRows / 2) * 1000.0 / double(halfMs);
      state.counters["second_half_rows_per_s"] =
          double(kWindowRows - kWindowRows / 2) * 1000.0 / double(allMs - halfMs);
    }
    const QString outcome = wizard.Label11->text();
    if (!ended || !outcome.startsWith(QStringLiteral("导入完成：成功%1条").arg(kWindowRows))) {
      state.SkipWithError(ended ? outcome.toUtf8().constData() : "the import did not end");
      break;
    }
    wizard.hide();
    main.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(double(kWindowRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportThroughTheWindowBesideTheStartPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The result list alone: 20,000 lines handed to the wizard one at a time
// inside a run, the window's events run after each as the import's steps run
// them; the second half's rate (with the lines shown at the end) against the
// first's shows whether a line costs more the more came before.
void BM_ResultListTakesLineAfterLine(benchmark::State& state) {
  constexpr int kLines = 20000;
  for (auto _ : state) {
    state.PauseTiming();
    tools::TFrm_AA_InputData1 wizard;
    wizard.ImportKind = tools::kImportIncomeBills;
    wizard.resize(1024, 700);
    wizard.show();
    wizard.PageControl1->setCurrentWidget(wizard.TabSheet3);
    QApplication::processEvents();
    state.ResumeTiming();
    QElapsedTimer run;
    run.start();
    qint64 halfMs = 0;
    wizard.ShowImportRunning(true, QString());
    for (int n = 1; n <= kLines; ++n) {
      wizard.AddImportResultItem(tools::TFrm_AA_InputData1::kResultImported, n + 1, QString());
      QApplication::processEvents();
      if (n == kLines / 2) halfMs = run.elapsed();
    }
    wizard.ShowImportRunning(false, QString());
    QApplication::processEvents();  // the list's layout of every line
    const qint64 allMs = run.elapsed();
    if (wizard.ListView3->topLevelItemCount() != kLines) state.SkipWithError("lines missing");
    state.PauseTiming();
    state.counters["first_half_lines_per_s"] = double(kLines / 2) * 1000.0 / double(qMax<qint64>(halfMs, 1));
    state.counters["second_half_lines_per_s"] =
        double(kLines / 2) * 1000.0 / double(qMax<qint64>(allMs - halfMs, 1));
    wizard.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResultListTakesLineAfterLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
