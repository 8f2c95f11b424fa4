/*
 * Gives each import test its own program folder, connection pools and fixed clock, writes its
 * workbooks and runs imports on them. SetUp points the process-wide globals at the new folder
 * before the pools are opened, and TearDown puts most of them back. RunImport writes a workbook,
 * opens it again, builds the column map and hands both to RunImportFrom, which sorts the reported
 * rows into imported and failed lines. The query and log helpers then read what the run left in
 * the database and in the error log of the fixed day.
 */
#include "ImportFixture.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QFile>
#include <atomic>
#include <functional>
#include <list>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/export/Biff8Workbook.h"
#include "settings/SettingsValues.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"

namespace importtest {

namespace {

// The part `name` of the package `z`, `edit`ed; its new bytes are kept in
// `held` until the package is closed.
void EditPart(zip_t* z, const char* name, const std::function<void(QByteArray&)>& edit,
              std::list<QByteArray>& held) {
  zip_stat_t stat;
  zip_file_t* file = zip_stat(z, name, 0, &stat) == 0 ? zip_fopen(z, name, 0) : nullptr;
  if (file == nullptr) throw std::runtime_error("a part is missing from the workbook");
  // A list never moves its elements, so this pointer stays good while later parts are added to
  // `held`.
  QByteArray* xml = &held.emplace_back(qsizetype(stat.size), '\0');
  const zip_int64_t read = zip_fread(file, xml->data(), stat.size);
  zip_fclose(file);
  if (read != zip_int64_t(stat.size)) throw std::runtime_error("cannot read a part of the workbook");
  edit(*xml);
  // Taken after the edit, which may have moved or resized the bytes. The last argument 0 means
  // libzip neither copies nor frees the buffer; it reads it when the package is closed.
  zip_source_t* source = zip_source_buffer(z, xml->constData(), zip_uint64_t(xml->size()), 0);
  // Without the overwrite flag, adding a name the package already has would fail.
  if (zip_file_add(z, name, source, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("cannot write a part");
}

// libxlsxwriter writes a formula's result as a text (t="str") and asks for
// every formula to be computed on opening; a spreadsheet program that could
// not compute one keeps its error value (t="e") and asks for nothing: the
// package is rewritten so.
void MarkTextResultsAsErrors(const QString& path) {
  int error = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &error);
  if (z == nullptr) throw std::runtime_error("cannot open the workbook");
  // Must outlive zip_close below, which is where the edited parts are actually written.
  std::list<QByteArray> held;
  // The pattern takes in the <f> tag, so only formula cells with a text result change; "#f:" cells
  // hold the number 0 and are left alone. WriteXlsx adds a single sheet, so its part is sheet1.xml
  // whatever the sheet is called.
  EditPart(
      z, "xl/worksheets/sheet1.xml", [](QByteArray& xml) { xml.replace(" t=\"str\"><f>", " t=\"e\"><f>"); },
      held);
  // This holds for the whole workbook: "#f:" cells beside an "#e:" cell lose the request to be
  // computed as well.
  EditPart(
      z, "xl/workbook.xml", [](QByteArray& xml) { xml.replace(" fullCalcOnLoad=\"1\"", ""); }, held);
  if (zip_close(z) != 0) throw std::runtime_error("cannot write the workbook");
}

}  // namespace

// An empty string writes no cell at all, so a blank row in `rows` leaves no cells in the file.
void WriteXlsx(const QString& path, const SheetRows& rows, const QString& sheetName) {
  lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "yyyy-mm-dd");
  bool errors = false;
  for (int r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r].size(); ++c) {
      const QString& cell = rows[r][c];
      if (cell.startsWith(QLatin1String("#n:"))) {
        worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.mid(3).toDouble(), nullptr);
      } else if (cell.startsWith(QLatin1String("#d:"))) {
        worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.mid(3).toDouble(), date);
      } else if (cell.startsWith(QLatin1String("#f:"))) {
        worksheet_write_formula(sheet, lxw_row_t(r), lxw_col_t(c), cell.mid(3).toUtf8().constData(), nullptr);
      } else if (cell.startsWith(QLatin1String("#e:"))) {
        // "#e:1/0|#DIV/0!" splits into the formula 1/0 and the result #DIV/0!, so neither part may
        // itself contain a bar.
        const QStringList formulaAndError = cell.mid(3).split(QLatin1Char('|'));
        worksheet_write_formula_str(sheet, lxw_row_t(r), lxw_col_t(c),
                                    formulaAndError.value(0).toUtf8().constData(), nullptr,
                                    formulaAndError.value(1).toUtf8().constData());
        errors = true;
      } else if (!cell.isEmpty()) {
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.toUtf8().constData(), nullptr);
      }
    }
  }
  // Closing writes the file and frees the book; only then is there a package for the error marking
  // to reopen.
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("cannot write the workbook");
  if (errors) MarkTextResultsAsErrors(path);
}

void WriteXls(const QString& path, const SheetRows& rows, const QString& sheetName) {
  plat::exporter::Biff8Workbook book;
  // Cells refer to styles by the index AddStyle returns. A "#d:" cell holds the same kind of
  // number as "#n:" and is a date only through its format.
  const int plain = book.AddStyle({});
  plat::exporter::Biff8Workbook::Style dateStyle;
  dateStyle.numberFormat = QStringLiteral("yyyy-mm-dd");
  const int date = book.AddStyle(dateStyle);
  const int sheet = book.AddSheet(sheetName);
  for (int r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r].size(); ++c) {
      const QString& cell = rows[r][c];
      if (cell.startsWith(QLatin1String("#n:"))) {
        book.WriteNumber(sheet, r, c, cell.mid(3).toDouble(), plain);
      } else if (cell.startsWith(QLatin1String("#d:"))) {
        book.WriteNumber(sheet, r, c, cell.mid(3).toDouble(), date);
      } else if (!cell.isEmpty()) {
        book.WriteText(sheet, r, c, cell, plain);
      }
    }
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the workbook");
  file.write(book.FileBytes());
}

void ImportTest::SetUp() {
  // Counts up over the whole process, so the tests get the prefixes imp1_, imp2_ and so on and
  // never share a pool name.
  static std::atomic<int> run{0};
  const QString prefix = QStringLiteral("imp%1_").arg(++run);
  m_app = std::make_unique<testsupport::TempAppDir>();
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = prefix + QStringLiteral("Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = prefix + QStringLiteral("Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = prefix + QStringLiteral("Pool_Clt_UpdateCfg_26.1");
  core::CurrentStaffName = QStringLiteral("张三");
  core::CurrentStaffId = 1;
  settings::UpperCaseNames = false;
  settings::AmountUnit = QString();
  data::SetInstallDataDir(testsupport::FactoryDir());
  // Tests rely on this day: it is in generated bill codes such as SR-20240305-0001 and in the log
  // file name LogEntries opens.
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
  data::OpenConnectionPool();
}

// Runs before the fixture object, and with it m_app, is destroyed, so the pool definitions go
// first. Pool names and the install data folder are not reset here; the next SetUp sets them anew.
void ImportTest::TearDown() {
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  plat::db::ConnectionPool::instance().SetActive(true);
  plat::Clock::Reset();
  core::AppBaseDir = QString();
  core::CurrentStaffName = QString();
  core::CurrentStaffId = 0;
  settings::UpperCaseNames = false;
  settings::AmountUnit = QString();
}

void ImportTest::Exec(const QStringList& statements) {
  testsupport::ExecStatements(core::DbPoolName, statements);
}

QStringList ImportTest::Rows(const QString& sql) { return testsupport::QueryRows(core::DbPoolName, sql); }

// A missing log file gives an empty list, which is how a run without failures looks to a test.
QStringList ImportTest::LogEntries(const QString& code) {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text;
  // Joins byte pairs, low byte first, into UTF-16 units: 20 5F becomes 0x5F20, 张. The uchar casts
  // keep bytes from 0x80 up from being sign-extended; an odd last byte is dropped.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    text += QChar(static_cast<char16_t>(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
  }
  QStringList entries;
  for (const QString& entry : testsupport::SplitErrorLogEntries(text)) {
    // The closing bracket is part of the search, so C_1000 does not find entries of C_10000.
    if (entry.contains(QStringLiteral("[") + code + QStringLiteral("]"))) entries << entry;
  }
  return entries;
}

QStringList ImportTest::ImportLogLines() {
  QStringList lines;
  const QString mark = QStringLiteral("[C_10000] [0_-1_-1] ");
  for (const QString& entry : LogEntries(QStringLiteral("C_10000"))) {
    const int at = entry.indexOf(mark);
    // Keeps the text after the mark without the entry's last two characters, so at least two must
    // follow the mark. An entry lacking the mark is returned whole and shows up in the comparison.
    lines << (at < 0 ? entry : entry.mid(at + mark.size()).chopped(2));
  }
  return lines;
}

// The file name is the same for each call, so a second run in one test replaces the first
// workbook, whose sheet source is gone by then.
ImportTest::RunResult ImportTest::RunImport(int kind, const SheetRows& rows, const QStringList& unmap) {
  const QString path = Path(QStringLiteral("run.xlsx"));
  WriteXlsx(path, rows);
  auto sheet = plat::sheet::SheetSource::Open(path);
  sheet->SelectSheet(QStringLiteral("Sheet1"));
  tools::ImportMap map = tools::BuildImportMap(kind, sheet->ColumnNames());
  for (tools::ImportMapLine& line : map) {
    // Compared with the whole key, star included: "*单位编号" has to be given with its star, and a
    // name that is no key changes nothing.
    if (unmap.contains(line.key)) line.value.clear();
  }
  return RunImportFrom(kind, *sheet, map);
}

// The caller must have selected the sheet already. Every run gets a fresh context, and lines are
// kept in the order they are reported; no stop hook is set.
ImportTest::RunResult ImportTest::RunImportFrom(int kind, const plat::sheet::SheetSource& sheet,
                                                const tools::ImportMap& map) {
  RunResult result;
  tools::ImportContext context;
  tools::PrepareImportContext(context, kind, map);
  tools::ImportRunHooks hooks;
  hooks.result = [&](bool failed, int n, const QString& reason) {
    (failed ? result.failed : result.imported) << tools::ImportResultLine(kind, failed, n, reason);
  };
  result.summary = tools::ImportSheetRows(context, sheet, hooks);
  return result;
}

}  // namespace importtest
