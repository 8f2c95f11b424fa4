/*
 * Works out the paging row in two steps, first from the page count when on page 1, then from the
 * action, and builds the label last so that it shows the corrected page.
 */
#include "ui/common/LookupPaging.h"

namespace ui {

LookupPaging NextLookupPaging(const LookupPaging& before, int pageCount, int totalRows, int action) {
  LookupPaging p = before;
  // Only this step can enable `all` again once kPagingAll has cleared it, so that button stays off
  // until page 1 is loaded.
  if (p.currentPage == 1) {
    p.next = p.last = p.all = pageCount > 1;
    p.first = p.prior = false;
  }
  switch (action) {
    case kPagingFirst:
      p.first = p.prior = false;
      if (pageCount > p.currentPage) p.next = p.last = true;
      break;
    case kPagingPrior:
      if (p.currentPage <= 1) {
        p.first = p.prior = false;
        if (p.currentPage < 1) p.currentPage = 1;
      }
      if (pageCount > p.currentPage) p.next = p.last = true;
      break;
    case kPagingNext:
      // Page 4 of 3 becomes page 3 with next and last off, then first and prior go on.
      if (p.currentPage >= pageCount) {
        p.next = p.last = false;
        if (p.currentPage > pageCount) p.currentPage = pageCount;
      }
      if (p.currentPage >= 2) p.first = p.prior = true;
      break;
    case kPagingLast:
      p.next = p.last = false;
      if (p.currentPage >= 2) p.first = p.prior = true;
      break;
    case kPagingAll:
      p.first = p.prior = p.next = p.last = p.all = false;
      break;
    default:
      break;
  }
  p.labelEnabled = totalRows != 0 && pageCount != 0;
  p.label = p.labelEnabled ? QStringLiteral("第%1/%2[%3]页").arg(p.currentPage).arg(pageCount).arg(totalRows)
                           : QStringLiteral("第0/0[0]页");
  return p;
}

}  // namespace ui
