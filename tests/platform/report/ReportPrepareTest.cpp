// Prepare: bands on pages, page breaks, page numbers, append mode and runs on
// worker threads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTimer>
#include <atomic>
#include <thread>

#include "ReportFixture.h"
#include "platform/base/AppException.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"

using namespace plat::report;
using report_test::PageTexts;

namespace {

// Pads to four digits, so 7 gives B0007, the form of the codes FillBills writes by default.
QString Code(int i) { return QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')); }

// The first page has room for 1047 - 40 - 24 - 24 = 959 units of rows, which is 39 rows of 24.
// Later pages have no title and fit 41 in 999 units. 100 bills therefore fill 39, 41 and 20 rows
// on three pages.
TEST(ReportPrepare, BandsPageBreaksAndPageNumbers) {
  plat::db::MemTable bills;
  report_test::FillBills(bills, 100);
  TfrxReport report;
  report_test::BuildBillTemplate(report);
  report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
  ASSERT_TRUE(report.PrepareReport());
  const auto pages = report.Prepared();
  // A4 with 10 mm margins: 1047 units; title 40, header and footer 24, rows 24.
  ASSERT_EQ(pages->size(), 3u);
  // Codes are gathered over all pages in order, so a row lost, doubled or moved at a page break
  // shows up in one comparison at the end.
  QStringList codes;
  for (std::size_t p = 0; p < pages->size(); ++p) {
    const PreparedPage& page = (*pages)[p];
    EXPECT_NEAR(page.size.width(), 210 * kUnitsPerMm, 0.01);
    const QStringList texts = PageTexts(page);
    // The title belongs to the first page alone, while the column heading below must come once on
    // every page.
    EXPECT_EQ(texts.count(QStringLiteral("收支单据")), p == 0 ? 1 : 0) << p;
    EXPECT_EQ(texts.count(QStringLiteral("单据编号")), 1) << p;
    // Even page 1 names the total of 3, a number known only once the last row has been laid out.
    EXPECT_EQ(texts.last(), QStringLiteral("第%1页 共3页").arg(p + 1));
    // The footer is fixed to the bottom margin: page height less 10 mm and the footer's own 24
    // units, however few rows the page has.
    const double footerTop = page.size.height() - 10 * kUnitsPerMm - 24;
    for (const DisplayItem& item : page.items) {
      if (item.kind != DisplayItem::Kind::Text) continue;
      // Only bill codes start with B among the texts, so this picks one text per row.
      if (item.text.startsWith(u'B')) {
        codes << item.text;
        // The footer's text begins 2 units below the footer's top, and no row text may reach past
        // that. The tiny extra allows for floating point rounding.
        EXPECT_LE(item.rect.bottom(), footerTop + 2 + 1e-6) << item.text.toStdString();
      }
      if (item.text.startsWith(QStringLiteral("第"))) {
        EXPECT_NEAR(item.rect.top(), footerTop + 2, 1e-6);
      }
    }
  }
  QStringList expected;
  for (int i = 1; i <= 100; ++i) expected << Code(i);
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(PageTexts((*pages)[0]).mid(0, 6),
            (QStringList{"收支单据", "单据编号", "金额", "B0001", "100.50", "B0002"}));
  // The centred title is as wide as its text and stands in the middle.
  const DisplayItem& title = (*pages)[0].items.front();
  // Half of the 210 mm paper width; the text's own width must not shift the centre.
  EXPECT_NEAR(title.rect.center().x(), 105 * kUnitsPerMm, 0.5);
  EXPECT_NEAR(title.rect.top(), 10 * kUnitsPerMm + 2, 1e-6);
}

// The argument of PrepareReport says whether to clear first: true for the first bill, false to add
// the next ones behind it. The prefixes run backwards so that sorted output could not pass for the
// order of the runs.
TEST(ReportPrepare, AppendModeKeepsTheBillsOfABatchInOrder) {
  TfrxReport report;
  report_test::BuildBillTemplate(report);
  plat::db::MemTable bill;
  report.SetDataset(QStringLiteral("frxDBDataset1"), &bill);
  const QStringList prefixes{"C", "B", "A"};
  for (int i = 0; i < prefixes.size(); ++i) {
    // The same table is refilled for each bill, so pages prepared earlier must carry their own
    // text and not read the table again.
    report_test::FillBills(bill, 1, prefixes[i]);
    report.PrepareReport(i == 0);
  }
  const auto pages = report.Prepared();
  ASSERT_EQ(pages->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const QStringList texts = PageTexts((*pages)[std::size_t(i)]);
    EXPECT_TRUE(texts.contains(prefixes[i] + QStringLiteral("0001"))) << i;
    EXPECT_EQ(texts.last(), QStringLiteral("第1页 共1页"));  // numbered within its own bill
  }
  report.PrepareReport(true);  // a new first bill discards the batch
  EXPECT_EQ(report.PreparedPageCount(), 1);
  // Loading a template, even a missing one, starts with nothing prepared.
  EXPECT_FALSE(report.LoadFromFile(QStringLiteral("/nonexistent/Print/ss_sale_s1.fr3")));
  EXPECT_EQ(report.PreparedPageCount(), 0);
}

// Everything a page shows, to compare pages across runs.
QStringList PageLayout(const PreparedPage& page) {
  // The page size comes first, then one entry per item with kind, place, size and text, so two
  // pages compare equal only if these agree in the same order.
  QStringList out{QStringLiteral("%1x%2").arg(page.size.width()).arg(page.size.height())};
  for (const DisplayItem& item : page.items)
    out << QStringLiteral("%1 %2,%3 %4x%5 %6")
               .arg(int(item.kind))
               .arg(item.rect.x())
               .arg(item.rect.y())
               .arg(item.rect.width())
               .arg(item.rect.height())
               .arg(item.text);
  return out;
}

// The result is plain text detached from the pages, so it still shows the old state after later
// runs.
QList<QStringList> Layouts(const PreparedPages& pages) {
  QList<QStringList> out;
  for (const PreparedPage& page : pages) out << PageLayout(page);
  return out;
}

// The pages must survive appending in two situations, with and without someone holding the result
// of Prepared, and also a run that throws.
TEST(ReportPrepare, AppendLeavesEarlierPagesAndHeldSnapshotsUntouched) {
  TfrxReport report;
  report_test::BuildBillTemplate(report);
  plat::db::MemTable bill;
  report.SetDataset(QStringLiteral("frxDBDataset1"), &bill);

  report_test::FillBills(bill, 1, QStringLiteral("C"));
  report.PrepareReport(true);
  const QList<QStringList> first = Layouts(*report.Prepared());
  // The address of the item array is kept for comparison later. The pointers returned by Prepared
  // here are temporaries and gone at the end of each statement; keeping one in a variable would
  // turn this into the held case.
  const DisplayItem* firstItems = report.Prepared()->at(0).items.data();

  // No snapshot is held: the earlier page stays where it is, not rebuilt.
  report_test::FillBills(bill, 60, QStringLiteral("B"));  // two pages
  report.PrepareReport(false);
  ASSERT_EQ(report.PreparedPageCount(), 3);
  // An equal address shows that the page was neither copied nor laid out again, which equal
  // contents alone could not show.
  EXPECT_EQ(report.Prepared()->at(0).items.data(), firstItems);
  const QList<QStringList> second = Layouts(*report.Prepared());
  EXPECT_EQ(second.mid(0, 1), first);

  // A held snapshot (an open preview) keeps what it showed while runs append.
  const auto held = report.Prepared();
  report_test::FillBills(bill, 1, QStringLiteral("A"));
  report.PrepareReport(false);
  report.PrepareReport(false);
  EXPECT_EQ(Layouts(*held), second);
  const auto pages = report.Prepared();
  // One page of C, two of B and one for each of the two runs of A.
  ASSERT_EQ(pages->size(), 5u);
  EXPECT_EQ(Layouts(*pages).mid(0, 3), second);
  // The two runs had the same data and each numbers its own pages, so their pages are alike in
  // every item.
  EXPECT_EQ(PageLayout(pages->at(3)), PageLayout(pages->at(4)));
  EXPECT_TRUE(PageTexts(pages->at(4)).contains(QStringLiteral("A0001")));
  // Index 2 is the second page of the 60 bills; its numbering stays as it was when more bills
  // follow.
  EXPECT_EQ(PageTexts(pages->at(2)).last(), QStringLiteral("第2页 共2页"));

  // A run that fails appends nothing and keeps the batch.
  report.CreateMemo(report.Pages(0)->Children().front().get())
      ->SetMemoText(QStringLiteral("[NoSuchFunction(1)]"));
  // The unknown function is met during the run, and the pages compared below were fetched before
  // it.
  EXPECT_THROW(report.PrepareReport(false), plat::ReportError);
  EXPECT_EQ(Layouts(*report.Prepared()), Layouts(*pages));
}

// Each part takes away one thing a normal run has: the rows, the open dataset, the filled bands
// and finally the pages.
TEST(ReportPrepare, EmptyAndClosedDatasetsAndAPageWithoutBands) {
  TfrxReport report;
  report_test::BuildBillTemplate(report);
  plat::db::MemTable bills;
  report_test::FillBills(bills, 0);
  report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
  report.PrepareReport();
  // Without rows the title, heading and footer still print, and the page counts as 1 of 1.
  EXPECT_EQ(PageTexts(report.Prepared()->at(0)),
            (QStringList{"收支单据", "单据编号", "金额", "第1页 共1页"}));

  plat::db::MemTable closed;  // a style preview before any bill was loaded
  report.SetDataset(QStringLiteral("frxDBDataset1"), &closed);
  TfrxMemoView* inTitle = report.CreateMemo(report.FindObject(QStringLiteral("ReportTitle1")));
  // The title reads a field directly, so the expression is evaluated even though there are no rows
  // to go through; it must not throw on a table that was never filled.
  inTitle->SetMemoText(QStringLiteral("[<frxDBDataset1.\"单据编号\">]"));
  EXPECT_NO_THROW(report.PrepareReport());

  TfrxReport bare;
  TfrxPage* page = bare.AddPage();
  TfrxMemoView* memo = bare.CreateMemo(page);
  memo->SetBounds(0, 0, 100, 20);
  memo->SetMemoText(QStringLiteral("页面上的文字"));
  TfrxBand* half = bare.AddBand(page, QStringLiteral("TfrxMasterData"));
  // The band carries no memo and adds no text, and its fraction of a unit must not lead to a
  // second page.
  half->Height = 0.5;
  bare.PrepareReport();
  ASSERT_EQ(bare.PreparedPageCount(), 1);
  EXPECT_EQ(PageTexts(bare.Prepared()->at(0)), QStringList{QStringLiteral("页面上的文字")});

  TfrxReport none;
  none.PrepareReport();
  // A report without pages prepares to nothing and does not fail.
  EXPECT_EQ(none.PreparedPageCount(), 0);
}

TEST(ReportPrepare, RunsOnWorkersWhileTheGuiThreadKeepsGoingAndOneRunAtATime) {
  plat::db::MemTable bills;
  report_test::FillBills(bills, 3000);
  TfrxReport report;
  report_test::BuildBillTemplate(report, false);
  report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);

  // Both workers change these counters, so they have to be atomic.
  std::atomic<int> finished{0};
  std::atomic<int> failures{0};
  auto run = [&] {
    // An exception that left a thread function would end the whole program, so it is counted here
    // and checked on the main thread.
    try {
      report.PrepareReport(true);
    } catch (...) {
      ++failures;
    }
    // Counted after a failure as well, otherwise the waiting loop would run until its time limit.
    ++finished;
  };
  int ticks = 0;
  QTimer timer;
  // The slot runs in the thread that owns the timer, so the tick count needs no protection.
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  // Both runs use the same report and may overlap in time; the report itself has to put them one
  // after the other.
  std::thread a(run), b(run);
  QElapsedTimer clock;
  clock.start();
  while (finished < 2 && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // The threads are joined before their results are read, and also before the report and the table
  // they refer to go out of scope.
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  // The timer fires only while this thread handles events, so a tick proves it was not blocked by
  // the runs.
  EXPECT_GT(ticks, 0);
  // Both runs cleared before laying out: exactly one run's pages are left.
  const auto pages = report.Prepared();
  int rows = 0;
  for (const PreparedPage& p : *pages)
    for (const QString& t : PageTexts(p)) rows += t.startsWith(u'B') ? 1 : 0;
  // Pages of both runs together would give 6000 rows, and mixed runs some other number.
  EXPECT_EQ(rows, 3000);
  // One argument fills both places of the pattern, since the last page's number equals the total.
  EXPECT_EQ(PageTexts(pages->back()).last(), QStringLiteral("第%1页 共%1页").arg(pages->size()));
}

}  // namespace
