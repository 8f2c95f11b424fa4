// The title setup on templates built in memory: the numbered title memos, and
// where a template without title objects gets its title line.
#include <QStringList>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"
#include "printing/ReportTitle.h"

namespace {

using namespace plat::report;

// Builds small reports in memory, runs ApplyReportTitle on them and checks the memos it leaves
// behind. The first test describes pages as lists of BandSpec and compares the objects before and
// after the call, so a title line the call created can be told from memos that were already there.
// The second test covers existing memos named Title1 to Title4, whose texts are completed in
// place. Memo texts read back with a closing CR LF, which is why the expected strings end in one.
struct BandSpec {
  const char* cls;
  double height;
  bool visible;
};

// Pages of bands; for each page the class of the created title memo's
// container ("page" when it sits on the page), or "" when none was created.
struct Case {
  const char* name;
  // The outer list holds the pages, the inner one the bands of a page in the order they are added.
  std::vector<std::vector<BandSpec>> pages;
  std::vector<const char*> titleObjects;  // names of memos put on the first band of page 1
  std::vector<const char*> expected;
};

// Maps a page index to the container of its new title memo and checks the memo's look on the way.
// Pages without one have no entry, so the map's size is the number of pages that got a title.
QMap<int, QString> CreatedContainers(TfrxReport& report, const QList<TfrxComponent*>& before) {
  QMap<int, QString> found;
  for (int i = 0; i < report.PagesCount(); ++i) {
    for (TfrxComponent* object : report.AllObjects(report.Pages(i))) {
      auto* memo = dynamic_cast<TfrxMemoView*>(object);
      // Objects are told apart by pointer, so the snapshot must come from the same report and its
      // objects must still exist.
      if (memo == nullptr || before.contains(object)) continue;
      if (memo->MemoText() != QStringLiteral("测试公司收入单\r\n")) continue;
      EXPECT_EQ(memo->Font.size, 16);
      EXPECT_TRUE(memo->Font.bold);
      EXPECT_FALSE(memo->ParentFont);
      EXPECT_TRUE(memo->AutoWidth);
      EXPECT_EQ(memo->Align, Align::Center);
      EXPECT_EQ(memo->HAlign, HAlign::Center);
      EXPECT_EQ(memo->VAlign, VAlign::Center);
      // The width of 0 goes with AutoWidth and centred alignment; only the height of 28 is fixed.
      EXPECT_EQ(QRectF(memo->Left, memo->Top, memo->Width, memo->Height), QRectF(0, 0, 0, 28));
      EXPECT_TRUE(memo->Name.startsWith(QStringLiteral("Memo")));
      // A memo placed straight on the page has the page as owner; otherwise the owner is the band.
      found[i] = memo->Owner() == report.Pages(i) ? QStringLiteral("page") : memo->Owner()->ClassName();
    }
  }
  return found;
}

TEST(ReportTitle, TemplatesWithoutTitleObjectsGetATitleLineWhereThePartsAllow) {
  // One master band of height 20 gets no title, but two pages with one such band each get a title
  // on both, and so does a single band of height 0.5. A hidden title band is passed over, and the
  // page header is chosen although the footer was added first. A memo named "Title" or "Memo9999"
  // prevents the title line.
  const Case cases[] = {
      {"only Title", {{{"TfrxReportTitle", 40, true}}}, {"Title"}, {""}},
      {"Memo9999", {{{"TfrxPageHeader", 40, true}}}, {"Memo9999"}, {""}},
      {"no pages", {}, {}, {}},
      {"page without bands", {{}}, {}, {"page"}},
      {"one master band", {{{"TfrxMasterData", 20, true}}}, {}, {""}},
      {"two master bands",
       {{{"TfrxMasterData", 20, true}}, {{"TfrxMasterData", 20, true}}},
       {},
       {"TfrxMasterData", "TfrxMasterData"}},
      {"master band below one unit", {{{"TfrxMasterData", 0.5, true}}}, {}, {"TfrxMasterData"}},
      {"hidden title band, page header",
       {{{"TfrxPageFooter", 20, true}, {"TfrxReportTitle", 30, false}, {"TfrxPageHeader", 20, true}}},
       {},
       {"TfrxPageHeader"}},
      {"each page on its own",
       {{{"TfrxReportTitle", 30, true}, {"TfrxMasterData", 0, true}}, {{"TfrxPageFooter", 10, true}}},
       {},
       {"TfrxReportTitle", "TfrxPageFooter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrxReport report;
    for (const auto& bands : c.pages) {
      TfrxPage* page = report.AddPage();
      for (const BandSpec& spec : bands) {
        TfrxBand* band = report.AddBand(page, QString::fromLatin1(spec.cls));
        band->Height = spec.height;
        band->Visible = spec.visible;
      }
    }
    for (const char* name : c.titleObjects) {
      // Puts the memo on the first child of the first page, so a case that lists title objects
      // needs a page with at least one band.
      TfrxMemoView* memo = report.CreateMemo(report.Pages(0)->Children().front().get());
      memo->Name = QString::fromLatin1(name);
      memo->SetMemoText(QStringLiteral("原文"));
    }
    // Must be taken after the case's own memos exist and before the call, or those memos would
    // count as new.
    const QList<TfrxComponent*> before = report.AllObjects();
    printing::ApplyReportTitle(QStringLiteral("收入单"), QStringLiteral("测试公司"), report);
    const QMap<int, QString> created = CreatedContainers(report, before);
    // A page without an entry yields a null string, which compares equal to the expected "".
    for (int i = 0; i < int(c.expected.size()); ++i)
      EXPECT_EQ(created.value(i), QString::fromLatin1(c.expected[i])) << "page " << i;
    // Counts the non-empty expectations, which also catches a title on a page beyond the expected
    // list.
    EXPECT_EQ(created.size(),
              int(std::count_if(c.expected.begin(), c.expected.end(), [](const char* e) { return *e; })));
    // The existing memo keeps its text; neither the company name nor the title is put into it.
    if (!c.titleObjects.empty()) {
      EXPECT_EQ(
          static_cast<TfrxMemoView*>(report.FindObject(QString::fromLatin1(c.titleObjects[0])))->MemoText(),
          QStringLiteral("原文\r\n"));
    }
  }
}

TEST(ReportTitle, NumberedTitleMemosGetTheCompanyNameAndShow) {
  struct Memo {
    const char* name;
    const char* text;
    bool visible;
    const char* expected;
  };
  // An empty memo receives company plus title, and one with text receives the company in front of
  // its first line alone. In Title4 the second line therefore stays as it was.
  const Memo memos[] = {
      {"Title1", "", false, "测试公司收入单\r\n"},    // empty: the whole title
      {"Title2", "样式", false, "测试公司样式\r\n"},  // text: the company name in front
      {"Title3", "\r\n", true, "测试公司\r\n"},       // one empty line is not empty
      {"Title4", "第一行\r\n第二行", true, "测试公司第一行\r\n第二行\r\n"},
  };
  TfrxReport report;
  TfrxBand* band = report.AddBand(report.AddPage(), QStringLiteral("TfrxPageHeader"));
  band->Height = 40;
  for (const Memo& m : memos) {
    TfrxMemoView* memo = report.CreateMemo(band);
    memo->Name = QString::fromLatin1(m.name);
    memo->SetMemoText(QString::fromUtf8(m.text));
    // Two memos start hidden, so the check after the call proves that they are switched on.
    memo->Visible = m.visible;
  }
  const int before = report.AllObjects().size();
  printing::ApplyReportTitle(QStringLiteral("收入单"), QStringLiteral("测试公司"), report);
  EXPECT_EQ(report.AllObjects().size(), before) << "no title line next to numbered titles";
  for (const Memo& m : memos) {
    SCOPED_TRACE(m.name);
    auto* memo = static_cast<TfrxMemoView*>(report.FindObject(QString::fromLatin1(m.name)));
    EXPECT_EQ(memo->MemoText(), QString::fromUtf8(m.expected));
    EXPECT_TRUE(memo->Visible);
  }

  // Empty names give an empty title: an empty Title1 stays empty but shows.
  TfrxReport blank;
  TfrxMemoView* only = blank.CreateMemo(blank.AddBand(blank.AddPage(), QStringLiteral("TfrxPageHeader")));
  only->Name = QStringLiteral("Title1");
  only->Visible = false;
  printing::ApplyReportTitle(QString(), QString(), blank);
  // No line break appears either: the text is still empty, not one empty line.
  EXPECT_EQ(only->MemoText(), QString());
  EXPECT_TRUE(only->Visible);
}

}  // namespace
