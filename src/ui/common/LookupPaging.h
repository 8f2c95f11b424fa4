#pragma once
// The state of a lookup frame's paging row after a load: which of the five
// paging buttons are enabled, the page shown and the page label.
#include <QString>

namespace ui {

// What started a load.
enum LookupPagingAction : int {
  kPagingFirst = 0,  // a new search or "首页"
  kPagingPrior = 1,
  kPagingNext = 2,
  kPagingLast = 3,
  kPagingAll = 4,
};

struct LookupPaging {
  bool first = true, prior = true, next = true, last = true, all = true;  // buttons enabled
  int currentPage = 1;
  QString label = QStringLiteral("第0/0[0]页");
  bool labelEnabled = false;
};

// The paging row after a load that found `totalRows` rows on `pageCount`
// pages, started by `action` for page `before.currentPage`. On page 1 the
// buttons follow the page count; each action then disables what cannot be
// used and enables what can; a button neither step decides keeps its state.
LookupPaging NextLookupPaging(const LookupPaging& before, int pageCount, int totalRows, int action);

}  // namespace ui
