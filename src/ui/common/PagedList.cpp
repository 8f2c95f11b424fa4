/*
 * Keeps a list's page state, paging bar and footer label in step with its rows. A button click
 * becomes a request, LoadPage stores it and starts the window's load, and the result comes back
 * either with its counts through ShowLoadedPage, or as rows through ShowCountingPage with the
 * counts following in ShowCountedRows. Rows removed or added later adjust the counts in place, and
 * a removal may load the page again. AddPagingBar has to run before a result is shown.
 */
#include "ui/common/PagedList.h"

#include <QToolButton>
#include <algorithm>
#include <iterator>

#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "ui/common/LayoutColumns.h"
#include "ui/common/ListControls.h"

namespace ui {

ListPagingBar* PagedList::AddPagingBar(QWidget* parent, QObject* context) {
  PagingBar = new ListPagingBar(parent);
  std::copy(std::begin(PagingBar->StatusPanels), std::end(PagingBar->StatusPanels), std::begin(StatusPanels));
  SpBtFirst = PagingBar->SpBtFirst;
  SpBtPrior = PagingBar->SpBtPrior;
  SpBtNext = PagingBar->SpBtNext;
  SpBtLast = PagingBar->SpBtLast;
  SpBtAll = PagingBar->SpBtAll;
  // The slots capture this object, so `context` must not outlive it; the end of `context` drops
  // the connections.
  QObject::connect(SpBtFirst, &QToolButton::clicked, context, [this] { SpBtFirstClick(); });
  QObject::connect(SpBtPrior, &QToolButton::clicked, context, [this] { SpBtPriorClick(); });
  QObject::connect(SpBtNext, &QToolButton::clicked, context, [this] { SpBtNextClick(); });
  QObject::connect(SpBtLast, &QToolButton::clicked, context, [this] { SpBtLastClick(); });
  QObject::connect(SpBtAll, &QToolButton::clicked, context, [this] { SpBtAllClick(); });
  return PagingBar;
}

void PagedList::LoadPage(const ListPageRequest& request) {
  // The state is set first because StartLoadList takes no arguments and reads it from these
  // fields.
  PagedMode = request.paged ? 1 : 0;
  CurrentPage = request.page;
  PageAction = request.action;
  StartLoadList();
}

void PagedList::ShowPageCounts() {
  CurrentPage = PagingBar->ShowPage(RowCount, PageCount, CurrentPage, PageAction);
  LabelTotals(PagedMode != 0 && PageCount > 1);
}

void PagedList::LabelTotals(bool onePageOfMany) {
  if (m_grid != nullptr) LabelFooterTotals(*m_grid, onePageOfMany);
}

void PagedList::ShowLoadedPage(plat::ui::DataGrid* grid, plat::db::MemTable& list, plat::db::MemTable& rows,
                               const core::QueryCounts& counts) {
  TakeLoadedRows(list, rows);
  RowCount = counts.rowCount;
  PageCount = counts.pageCount;
  // Stored before ShowPageCounts, which sets the footer label on this grid.
  m_grid = grid;
  grid->ClearSorting();
  ShowPageCounts();
}

void PagedList::RowsLeftList(plat::db::MemTable& list, int removed) {
  if (removed <= 0 || PagingBar == nullptr) return;
  const ListCounts after =
      CountsAfterRemoval({RowCount, PageCount, CurrentPage}, removed, PagedMode != 0, core::ListPageSize);
  RowCount = after.rowCount;
  PageCount = after.pageCount;
  CurrentPage = after.currentPage;
  PagingBar->ShowRemainingRows(after);
  LabelTotals(PagedMode != 0 && PageCount > 1);
  // Rows of later pages now belong on the page shown (or the page shown is
  // gone): it is read again, so that the rows and the figures agree.
  const int shown = list.Active() ? list.RecordCount() : 0;
  // `list` must already have lost the rows. With pages of 100, taking 5 of 250 rows from page 2
  // leaves 245 > 100 + 95, so the page is read again; on page 3, 245 > 200 + 45 is false and
  // nothing is loaded.
  if (PagedMode != 0 && RowCount > (CurrentPage - 1) * core::ListPageSize + shown) {
    const int action =
        CurrentPage <= 1 ? kPagingFirst : (CurrentPage >= PageCount ? kPagingLast : kPagingNext);
    LoadPage({true, CurrentPage, action});
  }
}

void PagedList::RowsJoinedList(int added) {
  if (added <= 0 || PagingBar == nullptr) return;
  const ListCounts after =
      CountsAfterAddition({RowCount, PageCount, CurrentPage}, added, PagedMode != 0, core::ListPageSize);
  RowCount = after.rowCount;
  PageCount = after.pageCount;
  CurrentPage = after.currentPage;
  PagingBar->ShowAddedRows(after);
  LabelTotals(PagedMode != 0 && PageCount > 1);
}

void PagedList::ShowCountingPage(plat::ui::DataGrid* grid, plat::db::MemTable& list,
                                 plat::db::MemTable& rows) {
  TakeLoadedRows(list, rows);
  m_grid = grid;
  grid->ClearSorting();
  PagingBar->ShowCounting(CurrentPage);
  // Until the count comes, a full page (or one after the first) is taken
  // for a page of several.
  const int shown = list.Active() ? list.RecordCount() : 0;
  // A list that fills exactly one page is therefore labelled as one of several until
  // ShowCountedRows corrects it.
  LabelTotals(PagedMode != 0 && (CurrentPage > 1 || shown >= core::ListPageSize));
}

void PagedList::ShowCountedRows(const core::QueryCounts& counts) {
  RowCount = counts.rowCount;
  PageCount = counts.pageCount;
  ShowPageCounts();
}

}  // namespace ui
