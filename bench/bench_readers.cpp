// Files whose shape, not their size, once decided how long a read took, each
// against the same content in the usual shape (interleaved rounds, medians):
// - an .xlsx sheet of 200,000 rows, and one of 1,048,575 rows, written bottom
//   up (every row's cells right to left), against the same rows top down;
// - the 1,048,575-row sheet (3.1 million cells, a 120 MB sheet part) read
//   whole against unpacking its sheet part alone, the least any reader
//   takes; the same for a sheet of 1,048,575 rows whose every 编号 is a
//   string of the shared list (1,048,575 different strings); and the first
//   sheet's part, already unpacked, read by the worksheet scanner against
//   the XML reader the program falls back on;
// - a header of one text over 16,384 columns against 16,384 different texts;
// - an .xls whose sheet list names its one sheet 20,000 times (refused) against
//   the same workbook naming it once (read);
// - the check of a backup archive of 1,000,000 entries (refused for its
//   count) against a bare read of the archive's last 64 KiB;
// - workbooks small on disk and huge inside, against unpacking the part: one
//   inline cell of 120 MB (refused), 120 MB of empty shared strings beside a
//   sheet of two cells; and a sheet of 1,048,575 rows of three columns as a
//   common writer stores it (a 147 MB part, shared strings) against the
//   baseline's streaming reader keeping the same cells (BareSheetRows.h).
//   Each run counts the most memory it held beyond what the process held
//   before (peak_mb).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

#include "BareSheetRows.h"
#include "BenchInterleaved.h"
#include "SheetFiles.h"  // the sheet tests' package writer
#include "platform/archive/ZipEntryCount.h"
#include "platform/base/AppException.h"
#include "platform/sheet/CellValues.h"
#include "platform/sheet/SheetSource.h"
#include "platform/sheet/WorksheetScanner.h"
#include "platform/sheet/WorksheetXmlReader.h"
#include "support/ManyEntryArchive.h"

namespace {

QString Folder() {
  const QString folder = QDir::tempPath() + QStringLiteral("/bench_readers");
  QDir().mkpath(folder);
  return folder;
}

QString File(const char* name) { return Folder() + QLatin1Char('/') + QString::fromLatin1(name); }

// Rows 2..rows+1 under the header 编号 | 名称 | 金额: top down with the cells
// left to right, or bottom up with every row's cells right to left.
void EnsureSheet(const QString& path, int rows, bool bottomUp) {
  if (QFileInfo::exists(path)) return;
  QByteArray xml;
  xml.reserve(qsizetype(rows) * 110);
  for (int i = 0; i <= rows; ++i) {
    const int r = bottomUp ? rows + 1 - i : i + 1;
    const QByteArray n = QByteArray::number(r);
    QByteArray cells[3];
    if (r == 1) {
      const char* names[] = {"编号", "名称", "金额"};
      const char* refs[] = {"A1", "B1", "C1"};
      for (int c = 0; c < 3; ++c)
        cells[c] =
            QByteArray("<c r=\"") + refs[c] + "\" t=\"inlineStr\"><is><t>" + names[c] + "</t></is></c>";
    } else {
      cells[0] = "<c r=\"A" + n + "\"><v>" + n + "</v></c>";
      cells[1] = "<c r=\"B" + n + "\"><v>" + n + "</v></c>";
      cells[2] = "<c r=\"C" + n + "\"><v>" + n + ".5</v></c>";
    }
    xml += "<row r=\"" + n + "\">";
    for (int c = 0; c < 3; ++c) xml += cells[bottomUp ? 2 - c : c];
    xml += "</row>";
  }
  sheettest::WritePackage(path, sheettest::OneSheetPackage(xml));
}

// Rows 2..rows+1 under the header 编号 | 金额 as Excel writes them: every
// 编号 a string of the shared list (each a different one), every 金额 a number.
void EnsureSharedSheet(const QString& path, int rows) {
  if (QFileInfo::exists(path)) return;
  QByteArray xml =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>金额</t></is></c></row>";
  QByteArray shared;
  xml.reserve(qsizetype(rows) * 100);
  shared.reserve(qsizetype(rows) * 25);
  for (int r = 2; r <= rows + 1; ++r) {
    const QByteArray n = QByteArray::number(r);
    shared += "<si><t>K" + QByteArray::number(r).rightJustified(7, '0') + "</t></si>";
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + QByteArray::number(r - 2) +
           "</v></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c></row>";
  }
  sheettest::WritePackage(path, sheettest::OneSheetPackage(xml, shared));
}

void EnsureHeader(const QString& path, bool oneText) {
  if (QFileInfo::exists(path)) return;
  QByteArray xml = "<row r=\"1\">";
  for (int c = 0; c < 16384; ++c) {
    xml += "<c t=\"inlineStr\"><is><t>" +
           (oneText ? QByteArray("金额") : "金额" + QByteArray::number(c * 7)) + "</t></is></c>";
  }
  xml += "</row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
  sheettest::WritePackage(path, sheettest::OneSheetPackage(xml));
}

void EnsureXls(const QString& path, int names) {
  if (!QFileInfo::exists(path)) sheettest::WriteBytes(path, sheettest::OneSheetNamedOften(names, 20000));
}

void EnsureArchive(const QString& path) {
  if (QFileInfo::exists(path)) return;
  sheettest::WriteBytes(path, testsupport::ManyEntryArchive(1000000, testsupport::EntryCountRecord::Zip64));
}

// A package whose parts are deflated, as spreadsheet programs store them.
void WriteDeflatedPackage(const QString& path, const QMap<QString, QByteArray>& parts) {
  int error = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("cannot create package");
  for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
    zip_source_t* source =
        zip_source_buffer(z, part.value().constData(), zip_uint64_t(part.value().size()), 0);
    const zip_int64_t index = zip_file_add(z, part.key().toUtf8().constData(), source, ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error("cannot add part");
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(z) != 0) throw std::runtime_error("cannot write package");
}

void EnsureHugeInlineCell(const QString& path) {
  if (QFileInfo::exists(path)) return;
  QByteArray xml =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>";
  xml += QByteArray(120 << 20, 'y');
  xml += "</t></is></c></row>";
  WriteDeflatedPackage(path, sheettest::OneSheetPackage(xml));
}

void EnsureEmptySharedItems(const QString& path) {
  if (QFileInfo::exists(path)) return;
  QByteArray shared = "<si><t>编号</t></si><si><t>K-01</t></si>";
  QByteArray items;
  items.reserve(120 << 20);
  while (items.size() < (120 << 20)) items += "<si/>";
  shared += items;
  items.clear();
  WriteDeflatedPackage(path, sheettest::OneSheetPackage("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                                        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>",
                                                        shared));
}

// Rows 2..rows+1 under the header 编号 | 名称 | 金额 as a common writer
// (libxlsxwriter's shape) stores them: 编号 and 名称 strings of the shared list
// (名称 one of a few hundred), 金额 a number, every row with its spans, the
// cells of the default style without a style attribute: a 147 MB sheet part
// for 1,048,575 rows.
void EnsureCommonWriterSheet(const QString& path, int rows) {
  if (QFileInfo::exists(path)) return;
  QByteArray shared = "<si><t>编号</t></si><si><t>名称</t></si><si><t>金额</t></si>";
  constexpr int kNames = 300;
  for (int n = 0; n < kNames; ++n) shared += "<si><t>往来单位" + QByteArray::number(n) + "</t></si>";
  QByteArray xml;
  xml.reserve(qsizetype(rows) * 150);
  xml +=
      "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
      "<c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>";
  for (int r = 2; r <= rows + 1; ++r) {
    const QByteArray n = QByteArray::number(r);
    shared += "<si><t>SR-20240115-" + QByteArray::number(r).rightJustified(7, '0') + "</t></si>";
    xml += "<row r=\"" + n + "\" spans=\"1:3\"><c r=\"A" + n + "\" t=\"s\"><v>" +
           QByteArray::number(3 + kNames + r - 2) + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" +
           QByteArray::number(3 + r % kNames) + "</v></c><c r=\"C" + n + "\"><v>" +
           QByteArray::number(r % 100000) + ".25</v></c></row>";
  }
  WriteDeflatedPackage(path, sheettest::OneSheetPackage(xml, shared));
}

// VmHWM (the most the process held) is set back to what it holds now.
void ResetPeakMemory() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

double StatusMegabytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field))
      return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

// Runs `work` once a timed iteration, counting the most memory it held
// beyond what the process held before it started.
void WithPeakMemory(benchmark::State& state, const std::function<void()>& work) {
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeakMemory();
    const double before = StatusMegabytes("VmRSS:");
    state.ResumeTiming();
    work();
    state.counters["peak_mb"] = StatusMegabytes("VmHWM:") - before;
  }
}

// Opens the workbook and reads its first sheet, or has it refused.
void ReadSheet(benchmark::State& state, const QString& path) {
  for (auto _ : state) {
    try {
      auto source = plat::sheet::SheetSource::Open(path);
      source->SelectSheet(source->SheetNames().value(0));
      benchmark::DoNotOptimize(source->RecordCount());
      state.counters["records"] = source->RecordCount();
      state.counters["columns"] = double(source->ColumnNames().size());
    } catch (const plat::FileError&) {
      state.counters["refused"] = 1;
    }
  }
  state.counters["KiB"] = double(QFileInfo(path).size()) / 1024;
}

// Unpacks the sheet part (or another) of a workbook a 1 MiB block at a time
// into one buffer, and keeps the part whole when `whole` is given.
qint64 UnpackSheetPart(const QString& path, QByteArray* whole = nullptr,
                       const char* part = "xl/worksheets/sheet1.xml") {
  int error = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  if (z == nullptr) throw std::runtime_error("not a package");
  zip_file_t* file = zip_fopen(z, part, 0);
  if (file == nullptr) throw std::runtime_error("no such part");
  QByteArray block(1 << 20, Qt::Uninitialized);
  qint64 total = 0;
  for (zip_int64_t n; (n = zip_fread(file, block.data(), zip_uint64_t(block.size()))) > 0;) {
    total += n;
    if (whole != nullptr) whole->append(block.constData(), qsizetype(n));
  }
  zip_fclose(file);
  zip_discard(z);
  return total;
}

InterleavedCase SheetCase(const char* name, const QString& project, const QString& bare) {
  return {name, [project](benchmark::State& s) { ReadSheet(s, project); },
          [bare](benchmark::State& s) { ReadSheet(s, bare); }};
}

void Register(int rounds) {
  EnsureSheet(File("rows200k_bottom_up.xlsx"), 200000, true);
  EnsureSheet(File("rows200k_top_down.xlsx"), 200000, false);
  EnsureSheet(File("rows1m_bottom_up.xlsx"), 1048575, true);
  EnsureSheet(File("rows1m_top_down.xlsx"), 1048575, false);
  EnsureHeader(File("header_one_text.xlsx"), true);
  EnsureHeader(File("header_distinct.xlsx"), false);
  EnsureXls(File("named_20000.xls"), 20000);
  EnsureXls(File("named_once.xls"), 1);
  EnsureArchive(File("million.zip"));
  const QString archive = File("million.zip");
  const QString million = File("rows1m_top_down.xlsx");
  EnsureSharedSheet(File("rows1m_shared_strings.xlsx"), 1048575);
  const QString shared = File("rows1m_shared_strings.xlsx");
  EnsureHugeInlineCell(File("inline_cell_120mb.xlsx"));
  EnsureEmptySharedItems(File("empty_shared_items_120mb.xlsx"));
  EnsureCommonWriterSheet(File("rows1m_common_writer_147mb.xlsx"), 1048575);
  const QString hugeCell = File("inline_cell_120mb.xlsx");
  const QString emptyItems = File("empty_shared_items_120mb.xlsx");
  const QString common = File("rows1m_common_writer_147mb.xlsx");
  // The workbook read (or refused) as the import does, its memory counted.
  const auto readCounted = [](const QString& path) {
    return [path](benchmark::State& state) {
      WithPeakMemory(state, [&] {
        try {
          auto source = plat::sheet::SheetSource::Open(path);
          source->SelectSheet(source->SheetNames().value(0));
          state.counters["records"] = source->RecordCount();
        } catch (const plat::FileError&) {
          state.counters["refused"] = 1;
        }
      });
      state.counters["KiB"] = double(QFileInfo(path).size()) / 1024;
    };
  };
  const auto unpackCounted = [](const QString& path, const char* part) {
    return [path, part](benchmark::State& state) {
      WithPeakMemory(state, [&] {
        state.counters["MiB unpacked"] = double(UnpackSheetPart(path, nullptr, part)) / (1 << 20);
      });
    };
  };
  // The part of the same sheet, unpacked once (before the first timed run of
  // either side) for the two readers of its XML.
  auto part = std::make_shared<QByteArray>();
  const auto unpacked = [part, million] {
    if (part->isEmpty()) UnpackSheetPart(million, part.get());
  };
  RegisterInterleaved(
      {
          SheetCase("xlsx_200k_rows_bottom_up", File("rows200k_bottom_up.xlsx"),
                    File("rows200k_top_down.xlsx")),
          SheetCase("xlsx_1m_rows_bottom_up", File("rows1m_bottom_up.xlsx"), File("rows1m_top_down.xlsx")),
          {"xlsx_1m_rows_read_against_unpacking",
           [million](benchmark::State& state) { ReadSheet(state, million); },
           [million](benchmark::State& state) {
             for (auto _ : state)
               state.counters["MiB unpacked"] = double(UnpackSheetPart(million)) / (1 << 20);
           }},
          {"xlsx_1m_rows_shared_strings_read_against_unpacking",
           [shared](benchmark::State& state) { ReadSheet(state, shared); },
           [shared](benchmark::State& state) {
             for (auto _ : state) {
               state.counters["MiB unpacked"] =
                   double(UnpackSheetPart(shared) +
                          UnpackSheetPart(shared, nullptr, "xl/sharedStrings.xml")) /
                   (1 << 20);
             }
           }},
          {"xlsx_1m_rows_part_scanner_against_xml_reader",
           [part, unpacked](benchmark::State& state) {
             unpacked();
             for (auto _ : state) {
               plat::sheet::SheetGrid grid;
               if (!plat::sheet::WorksheetScanner(plat::sheet::CellValues(), [] {}).Scan(*part, grid)) {
                 state.SkipWithError("left to the XML reader");
               }
               state.counters["rows"] = grid.RowCount();
             }
           },
           [part, unpacked](benchmark::State& state) {
             unpacked();
             for (auto _ : state) {
               const auto grid = plat::sheet::ReadWorksheetXml(*part, QStringLiteral("sheet1.xml"),
                                                               plat::sheet::CellValues(), [] {});
               state.counters["rows"] = grid.RowCount();
             }
           }},
          {"xlsx_inline_cell_120mb_refused", readCounted(hugeCell),
           unpackCounted(hugeCell, "xl/worksheets/sheet1.xml")},
          {"xlsx_120mb_of_empty_shared_strings", readCounted(emptyItems),
           unpackCounted(emptyItems, "xl/sharedStrings.xml")},
          {"xlsx_1m_rows_3_columns_as_a_writer_stores_them", readCounted(common),
           [common](benchmark::State& state) {
             WithPeakMemory(state,
                            [&] { state.counters["records"] = double(ReadSheetBare(common).size() - 1); });
           }},
          SheetCase("xlsx_header_one_text", File("header_one_text.xlsx"), File("header_distinct.xlsx")),
          SheetCase("xls_sheet_named_20000", File("named_20000.xls"), File("named_once.xls")),
          {"zip_million_entries_refused",
           [archive](benchmark::State& state) {
             for (auto _ : state) {
               const auto counted = plat::archive::CountZipEntries(archive, 10000);
               if (counted.count != 1000000) state.SkipWithError("count");
             }
             state.counters["MiB"] = double(QFileInfo(archive).size()) / (1 << 20);
           },
           [archive](benchmark::State& state) {
             for (auto _ : state) {
               QFile file(archive);
               file.open(QIODevice::ReadOnly);
               file.seek(file.size() - 65577);
               benchmark::DoNotOptimize(file.read(65577));
             }
           }},
      },
      rounds);
}

}  // namespace

int main(int argc, char** argv) { return RunInterleaved(argc, argv, Register); }
