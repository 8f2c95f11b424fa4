#include "tools/LogPaging.h"

#include "ui/common/LookupPaging.h"

namespace tools {

// The log pages like a lookup frame; only an empty log differs, which still
// shows page 1.
LogPagingState RefreshLogPaging(const LogPagingButtons& before, int action, int currentPage, int pageCount) {
  ui::LookupPaging paging;
  paging.first = before.first;
  paging.prior = before.prior;
  paging.next = before.next;
  paging.last = before.last;
  paging.all = before.all;
  paging.currentPage = currentPage;
  const ui::LookupPaging after = ui::NextLookupPaging(paging, pageCount, 0, action);
  LogPagingState s{{after.first, after.prior, after.next, after.last, after.all}, after.currentPage};
  if (s.currentPage < 1) s.currentPage = 1;
  return s;
}

}  // namespace tools
