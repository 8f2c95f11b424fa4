#pragma once
// The paging buttons of the system log (首页, 上一页, 下一页, 尾页, 全部) after a
// load, from the command that started it and the pages found.
#include "ui/common/LookupPaging.h"

namespace tools {

// The commands page like a lookup frame's paging row.
enum LogPageAction : int {
  kPageFirst = ui::kPagingFirst,  // first page, or a new query
  kPagePrior = ui::kPagingPrior,
  kPageNext = ui::kPagingNext,
  kPageLast = ui::kPagingLast,
  kPageAll = ui::kPagingAll,
};

struct LogPagingButtons {
  bool first = false, prior = false, next = false, last = false, all = false;
  bool operator==(const LogPagingButtons&) const = default;
};

struct LogPagingState {
  LogPagingButtons buttons;
  int currentPage = 1;
};

// Buttons not touched by the action keep their state from `before`; the page
// is brought back inside 1..pageCount where the action asks for it.
LogPagingState RefreshLogPaging(const LogPagingButtons& before, int action, int currentPage, int pageCount);

}  // namespace tools
