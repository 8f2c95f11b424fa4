// Grid export to XLSX: 100,000 displayed rows through GridExporter against
// libxlsxwriter writing the same cells from ready-made C strings in a bare loop
// (the floor for any XLSX writer built on that library). The bare loop opens
// its workbook with the options the exporter uses (constant_memory off: the
// shared string table kept), so both write in the same mode; the rounds are
// interleaved (BenchInterleaved.h). The legacy XLS writer is measured on the
// same rows for reference.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "BenchInterleaved.h"
#include "platform/export/GridExporter.h"

using namespace plat::exporter;

namespace {

// Both sides depend on this count: the fixture fills each plain vector with exactly this many
// entries, and the bare loop indexes them up to it without a bounds check.
constexpr int kRows = 100000;

// Holds every row twice: as the exporter's displayed rows and as plain columns for the bare loop.
// Index i means the same row in both, so a change to one form needs the same change in the other,
// or the two sides stop writing equal cells.
struct Fixture {
  DisplayedRows rows;
  // The same content prepared for the bare loop.
  std::vector<std::string> captions;
  std::vector<std::string> codes, companies, notes;
  std::vector<double> amounts, quantities, serials;

  Fixture() {
    rows.title = QStringLiteral("收支明细账");
    rows.columns = {
        {"billcode", QStringLiteral("单据编号"), 120, QString(), 0},
        {"company", QStringLiteral("往来单位"), 160, QString(), 0},
        {"amount", QStringLiteral("金额"), 90, QStringLiteral("#,##0.00"), 2},
        {"qty", QStringLiteral("数量"), 60, QString(), 0},
        {"billdate", QStringLiteral("日期"), 100, QString(), 0},
        {"remark", QStringLiteral("备注"), 200, QString(), 0},
    };
    // Captions are taken in column order, because the bare loop finds them by column index 0 to 5.
    for (const ExportColumn& c : rows.columns) captions.push_back(c.caption.toStdString());
    const QDate first(2026, 1, 1);
    rows.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      // The number is padded to seven digits, so i = 42 gives SR-0000042 and each code is
      // distinct.
      const QString code = QStringLiteral("SR-%1").arg(i, 7, 10, QLatin1Char('0'));
      // Only 50 names occur, while codes and notes differ on every row, so the shared string table
      // meets both repeated and new strings.
      const QString company = QStringLiteral("往来单位%1有限公司").arg(i % 50);
      const QString note = QStringLiteral("第%1笔收支说明").arg(i);
      // Amounts run from -300 (i = 0) to 12165 (i = 9972) in steps of 1.25. These are exact in
      // binary, so the two-decimal text loses nothing: i = 1 gives -298.75.
      const double amount = (i % 9973) * 1.25 - 300;
      const qint64 qty = i % 17;
      const QDate day = first.addDays(i % 365);
      // The cells follow the order of rows.columns, each pairing a typed value with its display
      // text.
      rows.rows.append(ExportRow{RowKind::Data,
                                 0,
                                 {{code, code},
                                  {company, company},
                                  {amount, QString::number(amount, 'f', 2)},
                                  {qty, QString::number(qty)},
                                  {day, day.toString(Qt::ISODate)},
                                  {note, note}}});
      codes.push_back(code.toStdString());
      companies.push_back(company.toStdString());
      notes.push_back(note.toStdString());
      amounts.push_back(amount);
      quantities.push_back(double(qty));
      // A worksheet stores a date as a day count, here counted from 1899-12-30: 2026-01-01 becomes
      // 46023. The cell format turns it back into a date.
      serials.push_back(double(QDate(1899, 12, 30).daysTo(day)));
    }
  }
};

// Built on the first call and then shared. The benchmarks call it ahead of their timed loops, so
// preparing the rows is not measured.
const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void BM_GridExporterXlsx(benchmark::State& state) {
  const Fixture& data = Data();
  QTemporaryDir dir;
  for (auto _ : state) GridExporter::Write(data.rows, ExportType::Xlsx, dir.filePath("grid.xlsx"));
  // Counting rows instead of files makes the reported rate rows per second.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareLibxlsxwriter(benchmark::State& state) {
  const Fixture& data = Data();
  QTemporaryDir dir;
  // The encoded path is kept in a string outside the loop, so the pointer passed to the library
  // stays valid on every pass.
  const std::string path = QFile::encodeName(dir.filePath("bare.xlsx")).toStdString();
  for (auto _ : state) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;  // as the exporter: the shared string table kept
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "收支明细账");
    // These repeat the pixel widths of the fixture's columns and must change together with them.
    const int widths[] = {120, 160, 90, 60, 100, 200};
    for (int c = 0; c < 6; ++c) {
      worksheet_set_column_pixels(sheet, c, c, widths[c], nullptr);
      worksheet_write_string(sheet, 0, c, data.captions[c].c_str(), header);
    }
    for (int i = 0; i < kRows; ++i) {
      // Row 0 holds the captions, so item 0 goes to row 1 and the last item to row 100000.
      const lxw_row_t row = lxw_row_t(i + 1);
      worksheet_write_string(sheet, row, 0, data.codes[i].c_str(), nullptr);
      worksheet_write_string(sheet, row, 1, data.companies[i].c_str(), nullptr);
      worksheet_write_number(sheet, row, 2, data.amounts[i], money);
      worksheet_write_number(sheet, row, 3, data.quantities[i], nullptr);
      worksheet_write_number(sheet, row, 4, data.serials[i], date);
      worksheet_write_string(sheet, row, 5, data.notes[i].c_str(), nullptr);
    }
    // Closing assembles and writes the file and frees the workbook with its formats and sheet, so
    // it belongs inside the timed pass.
    workbook_close(book);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_GridExporterXls(benchmark::State& state) {
  const Fixture& data = Data();
  QTemporaryDir dir;
  for (auto _ : state) GridExporter::Write(data.rows, ExportType::Xls, dir.filePath("grid.xls"));
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

int main(int argc, char** argv) {
  return RunInterleaved(argc, argv, [](int rounds) {
    // A null baseline means the XLS case runs with no bare counterpart.
    RegisterInterleaved({{"xlsx_100k_rows", BM_GridExporterXlsx, BM_BareLibxlsxwriter},
                         {"xls_100k_rows", BM_GridExporterXls, nullptr}},
                        rounds);
  });
}
