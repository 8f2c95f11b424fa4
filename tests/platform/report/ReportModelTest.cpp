// The report object model as the title setup of bill templates walks it:
// class tests, document order, lookups, memo text and new memos.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"
#include "platform/report/TfrxViews.h"

using namespace plat::report;

namespace {

// The band class is passed to the constructor as text, so one C++ type stands for many report
// classes and InheritsFrom answers from the class name. Rows with false fix the limits: detail and
// master data both derive from the data band but not from each other, and the same goes for page
// footer and page header.
TEST(ReportModel, ClassNamesAndDerivation) {
  struct Case {
    const char* cls;
    const char* base;
    bool inherits;
  } cases[] = {
      {"TfrxMasterData", "TfrxMasterData", true}, {"TfrxMasterData", "TfrxDataBand", true},
      {"TfrxMasterData", "TfrxBand", true},       {"TfrxDetailData", "TfrxMasterData", false},
      {"TfrxDetailData", "TfrxDataBand", true},   {"TfrxPageFooter", "TfrxPageHeader", false},
      {"TfrxReportTitle", "TfrxBand", true},      {"TfrxPageHeader", "TfrxView", false},
  };
  for (const Case& c : cases) {
    TfrxBand band(QString::fromLatin1(c.cls));
    EXPECT_EQ(band.ClassName(), QString::fromLatin1(c.cls));
    EXPECT_EQ(band.InheritsFrom(QString::fromLatin1(c.base)), c.inherits) << c.cls << " / " << c.base;
  }
  TfrxMemoView memo;
  EXPECT_TRUE(memo.InheritsFrom(QStringLiteral("TfrxView")));
  EXPECT_FALSE(memo.InheritsFrom(QStringLiteral("TfrxBand")));
  // A name that is not a band class falls back to plain TfrxBand instead of being taken as it
  // stands.
  EXPECT_EQ(TfrxBand(QStringLiteral("TfrxMemoView")).ClassName(), QStringLiteral("TfrxBand"));
}

// The tree is built out of two pages, with memos both inside bands and directly on a page, so that
// order, nesting and ownership can all be told apart by name.
TEST(ReportModel, AllObjectsInDocumentOrderAndFindObject) {
  TfrxReport report;
  TfrxPage* p1 = report.AddPage();
  TfrxBand* title = report.AddBand(p1, QStringLiteral("TfrxReportTitle"));
  title->Name = QStringLiteral("ReportTitle1");
  report.CreateMemo(title)->Name = QStringLiteral("Title");
  TfrxBand* master = report.AddBand(p1, QStringLiteral("TfrxMasterData"));
  master->Name = QStringLiteral("MasterData1");
  report.CreateMemo(master)->Name = QStringLiteral("Memo1");
  TfrxPage* p2 = report.AddPage();
  report.CreateMemo(p2)->Name = QStringLiteral("Memo9999");

  QStringList names;
  // The walk is depth first with parents before children: Page1, then its title band, then the
  // memo in that band, and only then the next band. The names Page1 and Page2 are given by
  // AddPage.
  for (TfrxComponent* c : report.AllObjects()) names << c->Name;
  EXPECT_EQ(names,
            (QStringList{"Page1", "ReportTitle1", "Title", "MasterData1", "Memo1", "Page2", "Memo9999"}));
  QStringList onPage;
  // With a starting component the walk covers only what lies below it; the page itself is left out
  // of the list.
  for (TfrxComponent* c : report.AllObjects(p1)) onPage << c->Name;
  EXPECT_EQ(onPage, (QStringList{"ReportTitle1", "Title", "MasterData1", "Memo1"}));

  EXPECT_EQ(report.PagesCount(), 2);
  EXPECT_EQ(report.Pages(1), p2);
  // An index equal to the page count gives null rather than an error.
  EXPECT_EQ(report.Pages(2), nullptr);
  // Lookup ignores case: memo9999 finds the memo named Memo9999.
  EXPECT_EQ(report.FindObject(QStringLiteral("memo9999"))->Owner(), p2);
  EXPECT_EQ(report.FindObject(QStringLiteral("Title4")), nullptr);
  EXPECT_EQ(report.FindObject(QStringLiteral("Title"))->Report(), &report);
}

// Every stored line reads back with a CRLF after it, the last one included, while a break at the
// end of written text closes the last line and opens no new one. So "a\r\nb" becomes two lines and
// reads as "a\r\nb\r\n", and writing that back gives the same two lines. Empty text gives no
// lines, a lone break gives one empty line, and LF, CR and CRLF each count as one break.
TEST(ReportModel, MemoTextReadsLinesWithBreaksAndSplitsOnWrite) {
  struct Case {
    QString written;
    QStringList lines;
    QString read;
  } cases[] = {
      {"", {}, ""},
      {"\r\n", {""}, "\r\n"},
      {"公司甲收入单", {"公司甲收入单"}, "公司甲收入单\r\n"},
      {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb\rc\r\n", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
      {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
  };
  for (const Case& c : cases) {
    TfrxMemoView memo;
    memo.SetMemoText(c.written);
    EXPECT_EQ(memo.Lines, c.lines) << c.written.toStdString();
    EXPECT_EQ(memo.MemoText(), c.read);
  }
  // A memo whose text is one empty line is not empty: the company name goes in
  // front of that line and stands alone.
  TfrxMemoView memo;
  memo.SetMemoText(QStringLiteral("\r\n"));
  // MemoText returns just the break here, so the joined text is the name followed by CRLF, which
  // splits into a single line.
  memo.SetMemoText(QStringLiteral("公司甲") + memo.MemoText());
  EXPECT_EQ(memo.Lines, QStringList{QStringLiteral("公司甲")});
}

// A new memo copies nothing from the report as a whole but starts with the font of the band that
// holds it, so the band's font is set before the memo is made.
TEST(ReportModel, CreatedMemoTakesContainerFontAndAUniqueName) {
  TfrxReport report;
  TfrxPage* page = report.AddPage();
  TfrxBand* band = report.AddBand(page, QStringLiteral("TfrxPageHeader"));
  band->Font.family = QStringLiteral("黑体");
  band->Font.color = Qt::blue;
  report.CreateMemo(band)->Name = QStringLiteral("Memo1");
  // The page's memo is in another container and in lower case, yet its name belongs to the same
  // report as the band's memos.
  report.CreateMemo(page)->Name = QStringLiteral("memo3");
  TfrxMemoView* memo = report.CreateMemo(band);
  EXPECT_EQ(memo->Owner(), band);
  EXPECT_EQ(memo->Font.family, QStringLiteral("黑体"));
  EXPECT_EQ(memo->Font.color, QColor(Qt::blue));
  // Numbers 1 and 3 are taken, so the first gap is filled and the result is Memo2, not Memo4.
  memo->CreateUniqueName();
  EXPECT_EQ(memo->Name, QStringLiteral("Memo2"));
  // A width of zero is kept as given.
  memo->SetBounds(0, 0, 0, 28);
  EXPECT_EQ(QRectF(memo->Left, memo->Top, memo->Width, memo->Height), QRectF(0, 0, 0, 28));
  TfrxLineView line;
  line.CreateUniqueName();  // no owner: the first number of its own stem
  EXPECT_EQ(line.Name, QStringLiteral("Line1"));
}

// The title setup's walk over a template, written against the public model
// only: which container each page's title memo would go into, or none.
QStringList TitleContainers(TfrxReport& report) {
  // One of these names anywhere in the report ends the walk with a single dash, whatever the pages
  // look like. FindObject ignores case, so other spellings of the names count too.
  for (const char* name : {"Title", "Title1", "Title2", "Title3", "Title4", "Memo9999"})
    if (report.FindObject(QLatin1String(name))) return {QStringLiteral("-")};
  int masters = 0;
  TfrxBand* master = nullptr;
  // The class is compared exactly, so other data bands are not counted. The pointer ends on the
  // last match and is used only when the count is 1, which also keeps it from being read while
  // null.
  for (TfrxComponent* c : report.AllObjects())
    if (c->ClassName() == u"TfrxMasterData") {
      ++masters;
      master = static_cast<TfrxBand*>(c);
    }
  // The height is cut to whole units first: a band of height 1 stops the walk, one of 0.5
  // truncates to 0 and lets it go on.
  if (masters == 1 && master->Visible && std::trunc(master->Height) > 0) return {QStringLiteral("-")};
  QStringList containers;
  for (int i = 0; i < report.PagesCount(); ++i) {
    TfrxPage* page = report.Pages(i);
    TfrxComponent* container = page;
    // The order of this list decides before document order does. With a visible footer ahead of a
    // visible header on the page, the header still wins because its class is tried first.
    for (const char* cls : {"TfrxReportTitle", "TfrxPageHeader", "TfrxMasterData", "TfrxPageFooter"}) {
      for (TfrxComponent* c : report.AllObjects(page))
        if (c->InheritsFrom(QLatin1String(cls)) && c->Height > 0 && c->Visible) {
          container = c;
          break;
        }
      // The inner break leaves only the object loop; this one stops the later classes from
      // replacing a container already found.
      if (container != page) break;
    }
    // The memo joins the report before the next page is handled, so its name is taken by then:
    // page 1 gets Memo1 and page 2 gets Memo2.
    TfrxMemoView* memo = report.CreateMemo(container);
    memo->CreateUniqueName();
    memo->SetBounds(0, 0, 0, 28);
    containers << container->Name + u':' + memo->Name;
  }
  return containers;
}

TEST(ReportModel, TitleSetupEdgeTable) {
  struct BandSpec {
    const char* cls;
    double height;
    bool visible;
  };
  struct Case {
    const char* what;
    // The outer list holds pages and the inner one their bands, so a page without bands and a
    // report without pages are separate cases with different results.
    std::vector<std::vector<BandSpec>> pages;
    const char* existing;  // a memo of that name on the first band of page 1
    QStringList expected;
  } cases[] = {
      {"only Title", {{{"TfrxMasterData", 20, true}, {"TfrxPageFooter", 20, true}}}, "Title", {"-"}},
      {"Memo9999", {{{"TfrxReportTitle", 20, true}}}, "Memo9999", {"-"}},
      {"one master band", {{{"TfrxPageHeader", 20, true}, {"TfrxMasterData", 1, true}}}, nullptr, {"-"}},
      {"two master bands",
       {{{"TfrxMasterData", 20, true}}, {{"TfrxMasterData", 20, true}}},
       nullptr,
       {"B1_0:Memo1", "B2_0:Memo2"}},
      {"a 0.5-unit master band",
       {{{"TfrxPageFooter", 20, true}, {"TfrxMasterData", 0.5, true}}},
       nullptr,
       {"B1_1:Memo1"}},
      {"hidden title, visible header",
       {{{"TfrxReportTitle", 20, false}, {"TfrxPageFooter", 20, true}, {"TfrxPageHeader", 10, true}}},
       nullptr,
       {"B1_2:Memo1"}},
      {"page without bands", {{}}, nullptr, {"Page1:Memo1"}},
      {"no pages", {}, nullptr, {}},
  };
  for (const Case& c : cases) {
    TfrxReport report;
    int pageNo = 0;
    for (const auto& bands : c.pages) {
      TfrxPage* page = report.AddPage();
      ++pageNo;
      int n = 0;
      for (const BandSpec& b : bands) {
        TfrxBand* band = report.AddBand(page, QLatin1String(b.cls));
        // Pages count from 1 and bands from 0, so B1_2 is the third band of the first page.
        band->Name = QStringLiteral("B%1_%2").arg(pageNo).arg(n++);
        band->Height = b.height;
        band->Visible = b.visible;
      }
    }
    if (c.existing) {
      // The page is not part of its own list, so entry 0 is its first band; the page itself serves
      // as the owner when it has no band.
      TfrxComponent* owner = report.AllObjects(report.Pages(0)).value(0, report.Pages(0));
      report.CreateMemo(owner)->Name = QLatin1String(c.existing);
    }
    EXPECT_EQ(TitleContainers(report), c.expected) << c.what;
  }
}

}  // namespace
