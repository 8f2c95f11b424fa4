// The paging row of the list windows walked through loads as its buttons ask
// for them: the page each button requests, the buttons left usable and the
// three status panels.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <functional>
#include <vector>

#include "ui/common/ListPagingBar.h"

namespace {

using ui::ListPageRequest;

// "FPNLA" with "-" for a disabled button, then the three panels.
QString Describe(const ui::ListPagingBar& bar) {
  QString text;
  text += bar.SpBtFirst->isEnabled() ? 'F' : '-';
  text += bar.SpBtPrior->isEnabled() ? 'P' : '-';
  text += bar.SpBtNext->isEnabled() ? 'N' : '-';
  text += bar.SpBtLast->isEnabled() ? 'L' : '-';
  text += bar.SpBtAll->isEnabled() ? 'A' : '-';
  for (const QLabel* panel : bar.StatusPanels) text += QLatin1Char(' ') + panel->text();
  return text;
}

struct Step {
  const char* press;
  std::function<ListPageRequest(int page, int pageCount)> request;
  bool paged;
  int pageAsked;
  const char* shown;
};

void Walk(const char* name, int rowCount, int pageCount, const std::vector<Step>& steps) {
  ui::ListPagingBar bar(nullptr);
  int page = 1;
  for (const Step& step : steps) {
    const ListPageRequest request = step.request(page, pageCount);
    EXPECT_EQ(request.paged, step.paged) << name << ", " << step.press;
    EXPECT_EQ(request.page, step.pageAsked) << name << ", " << step.press;
    page = bar.ShowPage(rowCount, pageCount, request.page, request.action);
    EXPECT_EQ(Describe(bar), QString::fromUtf8(step.shown)) << name << ", " << step.press;
  }
}

const auto kFirst = [](int, int) { return ui::FirstPageRequest(); };
const auto kPrior = [](int page, int) { return ui::PriorPageRequest(page); };
const auto kNext = [](int page, int) { return ui::NextPageRequest(page); };
const auto kLast = [](int, int pageCount) { return ui::LastPageRequest(pageCount); };
const auto kAll = [](int, int) { return ui::AllRowsRequest(); };

TEST(ListPagingBar, ThreePagesWalkedByEveryButton) {
  Walk("45 rows on 3 pages", 45, 3,
       {{"首页", kFirst, true, 1, "--NLA 总记录：45 总页数：3 当前页：1"},
        {"下一页", kNext, true, 2, "FPNLA 总记录：45 总页数：3 当前页：2"},
        {"尾页", kLast, true, 3, "FP--A 总记录：45 总页数：3 当前页：3"},
        {"上一页", kPrior, true, 2, "FPNLA 总记录：45 总页数：3 当前页：2"},
        {"上一页", kPrior, true, 1, "--NLA 总记录：45 总页数：3 当前页：1"},
        {"全部", kAll, false, 1, "----- 总记录：45 总页数：3 当前页：1"}});
}

TEST(ListPagingBar, AnEmptyListStaysOnPageOne) {
  // Neither a prior page before the first nor a next page past the end of
  // an empty list asks for or shows a page other than 1.
  Walk("no rows", 0, 0,
       {{"首页", kFirst, true, 1, "----- 总记录：0 总页数：0 当前页：1"},
        {"上一页", kPrior, true, 1, "----- 总记录：0 总页数：0 当前页：1"},
        {"下一页", kNext, true, 2, "----- 总记录：0 总页数：0 当前页：1"},
        {"尾页", kLast, true, 1, "----- 总记录：0 总页数：0 当前页：1"}});
}

TEST(ListPagingBar, CountsAndButtonsFollowRowsThatLeaveThePage) {
  struct Case {
    const char* name;
    ui::ListCounts before;
    int removed;
    bool paged;
    int pageAction;  // of the load that showed the page
    const char* shown;
  };
  const Case cases[] = {
      {"one of four bills deleted",
       {4, 1, 1},
       1,
       true,
       ui::kPagingFirst,
       "----- 总记录：3 总页数：1 当前页：1"},
      {"pages stay", {46, 2, 1}, 1, true, ui::kPagingFirst, "--NLA 总记录：45 总页数：2 当前页：1"},
      {"the second page goes", {31, 2, 1}, 1, true, ui::kPagingFirst, "----- 总记录：30 总页数：1 当前页：1"},
      {"the last page emptied",
       {46, 2, 2},
       16,
       true,
       ui::kPagingLast,
       "----- 总记录：30 总页数：1 当前页：1"},
      {"middle page", {70, 3, 2}, 20, true, ui::kPagingNext, "FP--A 总记录：50 总页数：2 当前页：2"},
      {"every row shown", {45, 1, 1}, 44, false, ui::kPagingAll, "----- 总记录：1 总页数：1 当前页：1"},
      {"nothing left", {2, 1, 1}, 5, false, ui::kPagingAll, "----- 总记录：0 总页数：0 当前页：1"},
  };
  for (const Case& c : cases) {
    ui::ListPagingBar bar(nullptr);
    bar.ShowPage(c.before.rowCount, c.before.pageCount, c.before.currentPage, c.pageAction);
    const ui::ListCounts after = ui::CountsAfterRemoval(c.before, c.removed, c.paged, 30);
    bar.ShowRemainingRows(after);
    EXPECT_EQ(Describe(bar), QString::fromUtf8(c.shown)) << c.name;
  }
}

// A page shown before its rows are counted: the panels say so and only the
// buttons that need no count lead on; the count, when it comes, leaves the
// bar exactly as a load that counted first would have.
TEST(ListPagingBar, APageShownWhileCountingThenCounted) {
  const struct {
    const char* press;
    std::function<ListPageRequest(int page, int pageCount)> request;
    const char* counting;
    const char* counted;
  } steps[] = {
      {"首页", kFirst, "----A 总记录：计数中… 总页数：计数中… 当前页：1",
       "--NLA 总记录：45 总页数：3 当前页：1"},
      {"下一页", kNext, "FP--A 总记录：计数中… 总页数：计数中… 当前页：2",
       "FPNLA 总记录：45 总页数：3 当前页：2"},
      {"下一页", kNext, "FP--A 总记录：计数中… 总页数：计数中… 当前页：3",
       "FP--A 总记录：45 总页数：3 当前页：3"},
      {"上一页", kPrior, "FP--A 总记录：计数中… 总页数：计数中… 当前页：2",
       "FPNLA 总记录：45 总页数：3 当前页：2"},
  };
  ui::ListPagingBar counting(nullptr);
  ui::ListPagingBar counted(nullptr);  // the same loads, each counted first
  int page = 1;
  for (const auto& step : steps) {
    const ListPageRequest request = step.request(page, 3);
    counting.ShowCounting(request.page);
    EXPECT_EQ(Describe(counting), QString::fromUtf8(step.counting)) << step.press;
    page = counting.ShowPage(45, 3, request.page, request.action);
    EXPECT_EQ(Describe(counting), QString::fromUtf8(step.counted)) << step.press;
    counted.ShowPage(45, 3, request.page, request.action);
    EXPECT_EQ(Describe(counted), Describe(counting)) << step.press;
  }
}

}  // namespace
