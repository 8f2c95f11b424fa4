#include "printing/ReportTitle.h"

#include <cmath>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"

namespace printing {
namespace {

using plat::report::TfrxBand;
using plat::report::TfrxComponent;
using plat::report::TfrxMemoView;
using plat::report::TfrxReport;

bool Qualifies(const TfrxComponent* band) { return band->Height > 0 && band->Visible; }

// One master-data band (exact class), visible and at least one whole unit high.
bool SingleMasterData(const TfrxReport& report) {
  const TfrxComponent* master = nullptr;
  int count = 0;
  for (TfrxComponent* object : report.AllObjects()) {
    if (object->ClassName() == QLatin1String("TfrxMasterData")) {
      ++count;
      master = object;
    }
  }
  return count == 1 && master->Visible && std::trunc(master->Height) > 0;
}

// The container of a page's title line: the first qualifying band of the
// first class in the order report title, page header, master data, page
// footer; the page itself when none qualifies.
TfrxComponent* TitleContainer(const TfrxReport& report, TfrxComponent* page) {
  static const char* const kOrder[] = {"TfrxReportTitle", "TfrxPageHeader", "TfrxMasterData",
                                       "TfrxPageFooter"};
  const QList<TfrxComponent*> objects = report.AllObjects(page);
  for (const char* cls : kOrder) {
    for (TfrxComponent* object : objects) {
      if (object->InheritsFrom(QLatin1String(cls)) && Qualifies(object)) return object;
    }
  }
  return page;
}

}  // namespace

QString ReportTitleText(const QString& customTitle, const QString& companyName) {
  return companyName + customTitle;
}

void ApplyReportTitle(const QString& customTitle, const QString& companyName, TfrxReport& report) {
  const QString title = ReportTitleText(customTitle, companyName);
  bool anyTitle = report.FindObject(QStringLiteral("Title")) != nullptr;
  for (int i = 1; i <= 4; ++i) {
    auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Title%1").arg(i)));
    if (memo == nullptr) {
      // An object of that name that is no text memo still counts as a title object.
      anyTitle = anyTitle || report.FindObject(QStringLiteral("Title%1").arg(i)) != nullptr;
      continue;
    }
    anyTitle = true;
    const QString text = memo->MemoText();
    memo->SetMemoText(text.isEmpty() ? title : companyName + text);
    memo->Visible = true;
  }
  anyTitle = anyTitle || report.FindObject(QStringLiteral("Memo9999")) != nullptr;
  if (anyTitle || SingleMasterData(report)) return;
  for (int i = 0; i < report.PagesCount(); ++i) {
    TfrxComponent* page = report.Pages(i);
    if (page == nullptr) continue;
    TfrxMemoView* memo = report.CreateMemo(TitleContainer(report, page));
    memo->CreateUniqueName();
    memo->Align = plat::report::Align::Center;
    memo->HAlign = plat::report::HAlign::Center;
    memo->VAlign = plat::report::VAlign::Center;
    memo->AutoWidth = true;
    memo->ParentFont = false;
    memo->Font.size = 16;
    memo->Font.bold = true;
    memo->Font.italic = false;
    memo->Font.underline = false;
    memo->SetBounds(0, 0, 0, 28);
    memo->SetMemoText(title);
    memo->Visible = true;
  }
}

}  // namespace printing
