#pragma once
// The paging of a list window that shows one page of rows at a time: the
// page state its next load reads, the paging bar at the bottom with the
// commands of its five buttons, and the bar's state once a load has counted
// the rows. The window supplies the load.
#include <atomic>

#include "core/QueryCounts.h"
#include "ui/common/ListPagingBar.h"

class QLabel;
class QObject;
class QToolButton;
class QWidget;

namespace plat::db {
class MemTable;
}
namespace plat::ui {
class DataGrid;
}

namespace ui {

class PagedList {
 public:
  virtual ~PagedList() = default;

  int PagedMode = 1;              // 1 one page, 0 every matching row
  int CurrentPage = 1;            // counted from 1
  int PageAction = kPagingFirst;  // what started the load (a LookupPagingAction)
  int PageCount = 0;
  int RowCount = 0;

  ListPagingBar* PagingBar = nullptr;
  QLabel* StatusPanels[3] = {};
  QToolButton* SpBtFirst = nullptr;
  QToolButton* SpBtPrior = nullptr;
  QToolButton* SpBtNext = nullptr;
  QToolButton* SpBtLast = nullptr;
  QToolButton* SpBtAll = nullptr;

  void SpBtFirstClick() { LoadPage(FirstPageRequest()); }
  void SpBtPriorClick() { LoadPage(PriorPageRequest(CurrentPage)); }
  void SpBtNextClick() { LoadPage(NextPageRequest(CurrentPage)); }
  void SpBtLastClick() { LoadPage(LastPageRequest(PageCount)); }
  void SpBtAllClick() { LoadPage(AllRowsRequest()); }

  // Loads the list for the page state (and the window's other conditions).
  virtual void StartLoadList() = 0;
  // Shows again what the book holds after another window changed it (an
  // import): the list, and whatever else the window loaded from the book.
  virtual void ReloadFromBook() { StartLoadList(); }

 protected:
  // Builds the paging bar in `parent`; its buttons run the commands above
  // while `context` lives.
  ListPagingBar* AddPagingBar(QWidget* parent, QObject* context);
  // Takes the page state of `request` and starts the load.
  void LoadPage(const ListPageRequest& request);
  // After a load that set RowCount and PageCount: the buttons and panels,
  // and CurrentPage the page shown.
  void ShowPageCounts();

  // The number of a new load. One load runs at a time per window and a newer
  // one supersedes it: a load that is no longer the latest drops its rows.
  int BeginLoad() { return ++m_loadNumber; }
  bool LatestLoad(int load) const { return load == m_loadNumber; }
  // Window thread, after the latest load: `list` takes its rows, the bar
  // shows its counts and `grid` drops its sort.
  void ShowLoadedPage(plat::ui::DataGrid* grid, plat::db::MemTable& list, plat::db::MemTable& rows,
                      const core::QueryCounts& counts);
  // Window thread, after `removed` rows left `list` (deleted, or no longer
  // matching the list's condition): the counts and the bar follow. When rows
  // of later pages now belong on the page shown, or the page shown is gone,
  // that page (or the last one still there) is loaded again.
  void RowsLeftList(plat::db::MemTable& list, int removed);
  // Window thread, after `added` records made in the list's editor joined the
  // page shown: the counts and the bar follow without a reload.
  void RowsJoinedList(int added);

  // Window thread, after the latest load's page while its rows are still
  // being counted: `list` takes the rows and the bar says it is counting;
  // ShowCountedRows follows with the count.
  void ShowCountingPage(plat::ui::DataGrid* grid, plat::db::MemTable& list, plat::db::MemTable& rows);
  void ShowCountedRows(const core::QueryCounts& counts);

 private:
  // The footer's label for the rows shown: a page of several, or the list.
  void LabelTotals(bool onePageOfMany);

  std::atomic<int> m_loadNumber{0};
  plat::ui::DataGrid* m_grid = nullptr;  // the grid of the latest load
};

}  // namespace ui
