#pragma once
// The bottom row of a paged list window: the three status panels (总记录,
// 总页数, 当前页) on the left and the five paging buttons (首页, 上一页, 下一页,
// 尾页, 全部) on the right; with the page each button asks for and the
// buttons' state after a load.
#include <QFrame>

#include "ui/common/LookupPaging.h"

class QLabel;
class QToolButton;

namespace ui {

// What a paging button asks the next load for.
struct ListPageRequest {
  bool paged = true;          // one page, or every matching row
  int page = 1;               // counted from 1
  int action = kPagingFirst;  // a LookupPagingAction
};

// 首页 and every new search.
ListPageRequest FirstPageRequest();
// Never before page 1.
ListPageRequest PriorPageRequest(int currentPage);
ListPageRequest NextPageRequest(int currentPage);
ListPageRequest LastPageRequest(int pageCount);
ListPageRequest AllRowsRequest();

// The counts of a list after `removed` rows left the page shown (deleted, or
// no longer matching the list's condition): the rows, the pages of
// `pageSize` rows (one page when every row is shown, none without rows) and
// the page shown, never past the last page.
struct ListCounts {
  int rowCount = 0;
  int pageCount = 0;
  int currentPage = 1;
};
ListCounts CountsAfterRemoval(const ListCounts& before, int removed, bool paged, int pageSize);
// The counts after `added` new rows joined the page shown (a record made in
// the list's editor): more rows, and the pages they fill.
ListCounts CountsAfterAddition(const ListCounts& before, int added, bool paged, int pageSize);

// Named "Panel4"; the panels sit in "StatusBar1", the buttons in "Panel7".
class ListPagingBar : public QFrame {
 public:
  explicit ListPagingBar(QWidget* parent);

  QLabel* StatusPanels[3];
  QToolButton* SpBtFirst;
  QToolButton* SpBtPrior;
  QToolButton* SpBtNext;
  QToolButton* SpBtLast;
  QToolButton* SpBtAll;

  // After a load of `rowCount` rows on `pageCount` pages that `action` started
  // for `currentPage`: the buttons enabled for what can follow and the counts
  // shown. Returns the page shown; a page past the end of an empty list reads
  // as page 1.
  int ShowPage(int rowCount, int pageCount, int currentPage, int action);
  // After rows left the page shown: the counts shown, and the buttons that
  // lead to pages no longer there disabled.
  void ShowRemainingRows(const ListCounts& counts);
  // After rows joined the page shown: the counts shown, and the buttons that
  // lead to a page the new rows opened enabled.
  void ShowAddedRows(const ListCounts& counts);

  // While the rows of a shown page `currentPage` are still being counted:
  // the panels say so, 首页 and 上一页 lead back when there is a page before,
  // 下一页 and 尾页 wait for the count, 全部 stays. The ShowPage that follows
  // with the count starts from the buttons as they were before.
  void ShowCounting(int currentPage);

 private:
  // The three status panels: rows, pages, the page shown.
  void ShowCounts(const ListCounts& counts);
  bool m_counting = false;
  bool m_before[5] = {};  // the buttons' state before ShowCounting
};

}  // namespace ui
