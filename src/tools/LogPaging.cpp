#include "tools/LogPaging.h"

namespace tools {

LogPagingState RefreshLogPaging(const LogPagingButtons& before, int action, int currentPage, int pageCount) {
  LogPagingState s{before, currentPage};
  LogPagingButtons& b = s.buttons;
  if (s.currentPage == 1) {
    b.next = b.last = b.all = pageCount > 1;
    b.first = b.prior = false;
  }
  switch (action) {
    case kPageFirst:
      b.first = b.prior = false;
      if (pageCount > s.currentPage) b.next = b.last = true;
      break;
    case kPagePrior:
      if (s.currentPage <= 1) {
        b.first = b.prior = false;
        if (s.currentPage < 1) s.currentPage = 1;
      }
      if (pageCount > s.currentPage) b.next = b.last = true;
      break;
    case kPageNext:
      if (s.currentPage >= pageCount) {
        b.next = b.last = false;
        if (s.currentPage > pageCount) s.currentPage = pageCount;
      }
      if (s.currentPage >= 2) b.first = b.prior = true;
      break;
    case kPageLast:
      b.next = b.last = false;
      if (s.currentPage >= 2) b.first = b.prior = true;
      break;
    case kPageAll:
      b = LogPagingButtons{};
      break;
    default:
      break;
  }
  // An empty list still shows page 1.
  if (s.currentPage < 1) s.currentPage = 1;
  return s;
}

}  // namespace tools
