// The paging row after each load: buttons, page and label.
#include <gtest/gtest.h>

#include "ui/common/LookupPaging.h"

namespace {

using ui::LookupPaging;

// "FPNLA" with "-" for a disabled button, then the label, e.g. "--NLA 第1/2[31]页".
QString Describe(const LookupPaging& p) {
  // The suffix appears only for a disabled label, so an expected text without "(off)" also asserts
  // that the label is enabled.
  QString buttons;
  buttons += p.first ? 'F' : '-';
  buttons += p.prior ? 'P' : '-';
  buttons += p.next ? 'N' : '-';
  buttons += p.last ? 'L' : '-';
  buttons += p.all ? 'A' : '-';
  return buttons + QLatin1Char(' ') + p.label + (p.labelEnabled ? QString() : QStringLiteral(" (off)"));
}

struct Load {
  int page;  // page asked for
  int pageCount;
  int totalRows;
  int action;
  const char* expected;
};

// One paging state runs through all loads of a sequence; only currentPage is overwritten with the
// page asked for. Button states left by one load are input to the next, so the order of loads
// matters.
void RunLoads(const char* name, const std::vector<Load>& loads) {
  LookupPaging paging;
  for (size_t i = 0; i < loads.size(); ++i) {
    const Load& load = loads[i];
    paging.currentPage = load.page;
    paging = ui::NextLookupPaging(paging, load.pageCount, load.totalRows, load.action);
    EXPECT_EQ(Describe(paging), QString::fromUtf8(load.expected)) << name << ", load " << i;
  }
}

TEST(LookupPaging, SequencesOfLoads) {
  RunLoads("31 rows, then next, prior, last, first", {{1, 2, 31, ui::kPagingFirst, "--NLA 第1/2[31]页"},
                                                      {2, 2, 31, ui::kPagingNext, "FP--A 第2/2[31]页"},
                                                      {1, 2, 31, ui::kPagingPrior, "--NLA 第1/2[31]页"},
                                                      {2, 2, 31, ui::kPagingLast, "FP--A 第2/2[31]页"},
                                                      {1, 2, 31, ui::kPagingFirst, "--NLA 第1/2[31]页"}});
  // 30 rows fill one page exactly, so no button has anywhere to lead, not even the one listing all
  // rows.
  RunLoads("exactly one page", {{1, 1, 30, ui::kPagingFirst, "----- 第1/1[30]页"}});
  // With no rows the label shows page 0, although page 1 was asked for.
  RunLoads("nothing found", {{1, 0, 0, ui::kPagingFirst, "----- 第0/0[0]页 (off)"}});
  // Listing all shows the 45 rows as a single page with every button off; the next first-page load
  // has to switch next, last and all on again.
  RunLoads("all rows, then a new search", {{1, 2, 45, ui::kPagingFirst, "--NLA 第1/2[45]页"},
                                           {1, 1, 45, ui::kPagingAll, "----- 第1/1[45]页"},
                                           {1, 2, 45, ui::kPagingFirst, "--NLA 第1/2[45]页"}});
  RunLoads("three pages: next keeps next and last", {{1, 3, 70, ui::kPagingFirst, "--NLA 第1/3[70]页"},
                                                     {2, 3, 70, ui::kPagingNext, "FPNLA 第2/3[70]页"},
                                                     {3, 3, 70, ui::kPagingNext, "FP--A 第3/3[70]页"},
                                                     {2, 3, 70, ui::kPagingPrior, "FPNLA 第2/3[70]页"}});
  // Page 2 was asked for but only one page is left, so page 1 is shown. The all button stays on
  // here, unlike after a first-page load of the same 30 rows.
  RunLoads("rows gone while paging: the page falls back", {{1, 2, 31, ui::kPagingFirst, "--NLA 第1/2[31]页"},
                                                           {2, 1, 30, ui::kPagingNext, "----A 第1/1[30]页"}});
}

// Going back from page 1 asks for page 0. The page is raised to 1 and the buttons are those of a
// first page.
TEST(LookupPaging, PriorBelowOneIsRaisedToOne) {
  LookupPaging paging;
  paging.currentPage = 0;
  paging = ui::NextLookupPaging(paging, 2, 31, ui::kPagingPrior);
  EXPECT_EQ(paging.currentPage, 1);
  EXPECT_EQ(Describe(paging), QStringLiteral("--NLA 第1/2[31]页"));
}

}  // namespace
