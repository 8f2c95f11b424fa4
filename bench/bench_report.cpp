// Report engine: prepare of a 1,000-row master band report (about 30 pages)
// against a bare loop that lays out the same text runs with QFontMetricsF into
// a vector; PDF export of those pages against painting the same display list
// with a bare QPainter on QPdfWriter.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <clocale>
#include <vector>

#include "platform/dataset/MemTable.h"
#include "platform/report/ReportExporter.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"
#include "platform/rtl/Delphi.h"

using namespace plat::report;

namespace {

// Both constants feed the report's master band and the bare loop, so the two lay out the same
// number of rows at the same height and their page counts can be compared.
constexpr int kRows = 1000;
constexpr double kRowHeight = 30;

// The report is handed the address of bills, so bills is declared first: it is built before the
// report and destroyed after it.
struct Fixture {
  plat::db::MemTable bills;
  TfrxReport report;

  Fixture() {
    bills.SetStructure({{QStringLiteral("单据编号"), plat::db::FieldKind::String},
                        {QStringLiteral("总金额"), plat::db::FieldKind::Float},
                        {QStringLiteral("开单日期"), plat::db::FieldKind::DateTime},
                        {QStringLiteral("摘要"), plat::db::FieldKind::String}});
    // Values follow from i alone, so each run sees the same text. Row 0 gives SR000001, 100.25 and
    // 2026-01-01; row 999 gives SR001000, 3596.75 and 2026-04-10, since 999 % 300 is 99.
    for (int i = 0; i < kRows; ++i)
      bills.AppendLoadedRow({QStringLiteral("SR%1").arg(i + 1, 6, 10, QLatin1Char('0')), 100.25 + i * 3.5,
                             QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(9, 0)),
                             QStringLiteral("办公用品采购第%1批").arg(i)});
    bills.OpenLoaded();
    // This alias ties three places together: the band's DataSetName and the field expressions in
    // the memos must spell it the same way.
    report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
    TfrxPage* page = report.AddPage();
    TfrxBand* title = report.AddBand(page, QStringLiteral("TfrxReportTitle"));
    title->Height = 40;
    Memo(title, QStringLiteral("收支明细"), 0, 300);
    TfrxBand* master = report.AddBand(page, QStringLiteral("TfrxMasterData"));
    master->Height = kRowHeight;
    master->DataSetName = QStringLiteral("frxDBDataset1");
    Memo(master, QStringLiteral("[<frxDBDataset1.\"单据编号\">]"), 0, 120);
    TfrxMemoView* amount = Memo(master, QStringLiteral("[<frxDBDataset1.\"总金额\">]"), 120, 120);
    amount->DisplayFormat = {DisplayFormat::Kind::Number, QStringLiteral("#,##0.00")};
    amount->HAlign = HAlign::Right;
    Memo(master, QStringLiteral("[FormatDateTime('yyyy-mm-dd', <frxDBDataset1.\"开单日期\">)]"), 240, 120);
    Memo(master, QStringLiteral("[<frxDBDataset1.\"摘要\">]"), 360, 300);
    TfrxBand* footer = report.AddBand(page, QStringLiteral("TfrxPageFooter"));
    footer->Height = 24;
    // The total is known only once the last page is laid out, work that the bare loop's footer,
    // with its page number alone, does not have.
    Memo(footer, QStringLiteral("第[Page#]页 共[TotalPages#]页"), 0, 300);
  }

  // Top 4 and height 22 are fixed here and repeated as literals in BM_BareLayout; change both
  // together. The returned memo lets the caller set a format or alignment.
  TfrxMemoView* Memo(TfrxComponent* owner, const QString& text, double left, double width) {
    TfrxMemoView* memo = report.CreateMemo(owner);
    memo->SetBounds(left, 4, width, 22);
    memo->SetMemoText(text);
    return memo;
  }
};

// Built on the first call, which each benchmark makes before its timed loop, then shared by all of
// them. It needs fonts, so that call must come after main has created the application.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

struct Run {
  QRectF rect;
  QString text;
  double advance;
};

// The floor: the same texts made and measured, paged with plain arithmetic.
void BM_BareLayout(benchmark::State& state) {
  Fixture& f = Data();
  const QFont font = ReportFont().ToQFont();
  // The 24 taken off the bottom is the footer band's height, and the 40 added to y below is the
  // title band's.
  const double top = 10 * kUnitsPerMm, bottom = 287 * kUnitsPerMm - 24;
  for (auto _ : state) {
    const QFontMetricsF fm(font);
    // Starts with one page because add writes to pages.back(), which must exist.
    std::vector<std::vector<Run>> pages(1);
    double y = top + 40;
    auto add = [&](double x, double y0, double w, const QString& text) {
      pages.back().push_back({QRectF(x, y0, w, 22), text, fm.horizontalAdvance(text)});
    };
    add(0, top + 4, 300, QStringLiteral("收支明细"));
    for (int r = 0; r < kRows; ++r) {
      // Tested before the row is placed, so a row moves whole to the next page; one ending exactly
      // at bottom still fits. The footer goes in before emplace_back, while the full page is still
      // last and pages.size() is its 1-based number.
      if (y + kRowHeight > bottom) {
        add(0, bottom + 4, 300, QStringLiteral("第%1页").arg(pages.size()));
        pages.emplace_back();
        // No 40 here: the title stands on the first page only.
        y = top;
      }
      add(0, y + 4, 120, f.bills.Value(r, 0).toString());
      add(120, y + 4, 120,
          plat::rtl::FormatFloat(QStringLiteral("#,##0.00"), f.bills.Value(r, 1).toDouble()));
      add(240, y + 4, 120,
          plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), f.bills.Value(r, 2).toDateTime()));
      add(360, y + 4, 300, f.bills.Value(r, 3).toString());
      y += kRowHeight;
    }
    // Keeps the optimizer from discarding a layout that nothing else reads.
    benchmark::DoNotOptimize(pages.data());
    state.counters["pages"] = double(pages.size());
  }
}

void BM_PrepareReport(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    f.report.PrepareReport(true);
    state.counters["pages"] = f.report.PreparedPageCount();
  }
}

// The floor: every item of the display list painted straight onto QPdfWriter.
void BM_BarePdf(benchmark::State& state) {
  Fixture& f = Data();
  // Prepared once outside the loop, so only the painting is timed.
  f.report.PrepareReport(true);
  const auto pages = f.report.Prepared();
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    // Maps report units to device dots: kUnitsPerInch units become 1200 dots, one inch at the
    // resolution set above. Change both 1200s together.
    const double scale = 1200 / kUnitsPerInch;
    painter.scale(scale, scale);
    bool first = true;
    for (const PreparedPage& page : *pages) {
      // The writer already has its first page when painting begins; calling newPage for it too
      // would leave a blank sheet in front.
      if (!first) writer.newPage();
      first = false;
      for (const DisplayItem& item : page.items) {
        if (item.kind == DisplayItem::Kind::Text) {
          painter.setFont(item.font);
          painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text);
        } else if (item.kind == DisplayItem::Kind::Line) {
          painter.drawLine(item.line);
        }
      }
    }
    // Ending the painter completes the PDF, so it must precede reading the byte count.
    painter.end();
    state.counters["bytes"] = double(bytes.size());
  }
}

void BM_ExportPdf(benchmark::State& state) {
  Fixture& f = Data();
  f.report.PrepareReport(true);
  QTemporaryDir dir;
  for (auto _ : state) {
    ExportFilter filter(ExportKind::Pdf);
    // Every iteration writes to the same name in a temporary folder, which is deleted when the
    // function returns.
    filter.FileName = dir.filePath(QStringLiteral("bench.pdf"));
    filter.ShowDialog = false;
    filter.ShowProgress = false;
    f.report.Export(filter);
  }
}

}  // namespace

BENCHMARK(BM_BareLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Must be set before the application object picks its platform plugin; a value already in the
  // environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // On Unix, Qt's application constructor adopts the environment's locale, so the numeric reset
  // has to follow it.
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
