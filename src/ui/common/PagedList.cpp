#include "ui/common/PagedList.h"

#include <QToolButton>
#include <algorithm>
#include <iterator>

#include "platform/grid/DataGrid.h"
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
  QObject::connect(SpBtFirst, &QToolButton::clicked, context, [this] { SpBtFirstClick(); });
  QObject::connect(SpBtPrior, &QToolButton::clicked, context, [this] { SpBtPriorClick(); });
  QObject::connect(SpBtNext, &QToolButton::clicked, context, [this] { SpBtNextClick(); });
  QObject::connect(SpBtLast, &QToolButton::clicked, context, [this] { SpBtLastClick(); });
  QObject::connect(SpBtAll, &QToolButton::clicked, context, [this] { SpBtAllClick(); });
  return PagingBar;
}

void PagedList::LoadPage(const ListPageRequest& request) {
  PagedMode = request.paged ? 1 : 0;
  CurrentPage = request.page;
  PageAction = request.action;
  StartLoadList();
}

void PagedList::ShowPageCounts() {
  CurrentPage = PagingBar->ShowPage(RowCount, PageCount, CurrentPage, PageAction);
}

void PagedList::ShowLoadedPage(plat::ui::DataGrid* grid, plat::db::MemTable& list, plat::db::MemTable& rows,
                               const core::QueryCounts& counts) {
  TakeLoadedRows(list, rows);
  RowCount = counts.rowCount;
  PageCount = counts.pageCount;
  grid->ClearSorting();
  ShowPageCounts();
}

}  // namespace ui
