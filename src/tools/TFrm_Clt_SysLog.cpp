/*
 * Shows a log list that can be paged, filtered and trimmed by deleting rows. Each command handler
 * sets the page mode, page number, page action and, where needed, the base filter, then calls
 * StartLoadList. The load worker has the filter built from the selected date node, queries into
 * FDM_Master1 and hands the counts back, from which the paging buttons and status texts are
 * redrawn. Deletion copies the ticked ids first, lets a worker delete them one by one, then takes
 * the deleted rows out of the list without a new query. The paging fields are shared between the
 * handlers and the worker's steps.
 */
#include "tools/TFrm_Clt_SysLog.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/DeleteWithReferenceCheck.h"
#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "tools/LogQueries.h"
#include "tools/LogWindowParts.h"
#include "ui/common/GridExport.h"
#include "ui/common/ListLoad.h"
#include "ui/common/ListPagingBar.h"
#include "ui/common/OverlaySteps.h"

namespace tools {
namespace {

QPushButton* PagingButton(QWidget* parent, const QString& name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("color: blue; padding: 0 6px;"));
  return button;
}

}  // namespace

TFrm_Clt_SysLog::TFrm_Clt_SysLog(QWidget* owner) : QWidget(owner) {
  setWindowTitle(QStringLiteral("系统日志"));
  setObjectName(QStringLiteral("TFrm_Clt_SysLog"));

  // Date tree on its tab at the left.
  auto* pages = new QTabWidget;
  pages->setObjectName(QStringLiteral("PageControl1"));
  TreeView1 = new QTreeWidget;
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setFrameShape(QFrame::NoFrame);
  // This root has to stay top-level item 0, with the first date node as its child 0, because
  // showEvent picks the starting node by those positions.
  auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("全部")});
  for (const QString& node : LogDateNodes()) new QTreeWidgetItem(root, {node});
  TreeView1->expandAll();
  pages->addTab(TreeView1, QStringLiteral("日期"));
  pages->setMinimumWidth(120);

  // Search bar.
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("Panel1"));
  top->setFixedHeight(60);
  auto* label = new QLabel(QStringLiteral("请输入查询关键词："), top);
  label->setObjectName(QStringLiteral("Label4"));
  Edit1 = new QLineEdit(top);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setPlaceholderText(QStringLiteral("操作员/单据编号/事件等"));
  Edit1->setMinimumWidth(220);
  SpeedButton3 = MakeToolButton(top, QStringLiteral("SpeedButton3"), QStringLiteral("查询"));
  SpBtDel = MakeToolButton(top, QStringLiteral("SpBtDel"), QStringLiteral("删除"));
  SpBtClose = MakeToolButton(top, QStringLiteral("SpBtClose"), QStringLiteral("退出"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(8, 12, 6, 12);
  topLayout->addWidget(label);
  topLayout->addWidget(Edit1);
  topLayout->addWidget(SpeedButton3);
  topLayout->addStretch();
  topLayout->addWidget(SpBtDel);
  topLayout->addWidget(SpBtClose);

  // The grid is given the address of the member FDM_Master1, so it must not outlive that member;
  // the destructor sees to this.
  cxGrid1 = MakeLogGrid(this, &FDM_Master1, true);
  cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));

  // Status texts and paging.
  auto* bottom = new QWidget;
  bottom->setObjectName(QStringLiteral("Panel6"));
  bottom->setFixedHeight(24);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(4, 0, 4, 0);
  const QString designTexts[3] = {QStringLiteral("总记录：123"), QStringLiteral("总页数：10"),
                                  QStringLiteral("当前页：1")};
  // The index is the meaning: 0 total rows, 1 page count, 2 current page. ShowPaging writes to the
  // same positions, and its first call replaces these sample texts.
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(designTexts[i], bottom);
    StatusPanels[i]->setMinimumWidth(105);
    bottomLayout->addWidget(StatusPanels[i]);
  }
  bottomLayout->addStretch();
  SpBtFirst = PagingButton(bottom, QStringLiteral("SpBtFirst"), QStringLiteral("首页"));
  SpBtPrior = PagingButton(bottom, QStringLiteral("SpBtPrior"), QStringLiteral("上一页"));
  SpBtNext = PagingButton(bottom, QStringLiteral("SpBtNext"), QStringLiteral("下一页"));
  SpBtLast = PagingButton(bottom, QStringLiteral("SpBtLast"), QStringLiteral("尾页"));
  SpBtAll = PagingButton(bottom, QStringLiteral("SpBtAll"), QStringLiteral("全部"));
  for (QPushButton* b : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll}) bottomLayout->addWidget(b);

  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  rightLayout->addWidget(top);
  rightLayout->addWidget(cxGrid1, 1);
  rightLayout->addWidget(bottom);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->addWidget(pages);
  splitter->addWidget(right);
  // The right pane takes the extra width when the window grows; the date tree keeps its size.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({160, 800});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // Shortcut menu of the grid.
  AutoResfreshPop1 = new QMenu(this);
  QAction* refresh = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  refresh->setObjectName(QStringLiteral("N6"));
  refresh->setShortcut(Qt::Key_F5);
  refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut works only through a widget that carries its action. Adding it to the window makes
  // F5 work while the menu is closed, and the context set above limits it to focus inside this
  // window.
  addAction(refresh);
  AutoResfreshPop1->addSeparator();
  QAction* exportAction = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
  exportAction->setObjectName(QStringLiteral("N1"));
  cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal reports a position in widget coordinates while popup expects screen coordinates,
  // hence the mapping.
  connect(cxGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AutoResfreshPop1->popup(cxGrid1->mapToGlobal(at)); });
  connect(refresh, &QAction::triggered, this, &TFrm_Clt_SysLog::N6Click);
  connect(exportAction, &QAction::triggered, this, &TFrm_Clt_SysLog::N1Click);

  // A click also reloads when the node was already selected, and setting the current item from
  // code does not start a load.
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_Clt_SysLog::SpeedButton3Click);
  connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpeedButton3Click);
  connect(SpBtDel, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtDelClick);
  connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_SysLog::CloseWindow);
  connect(SpBtFirst, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtFirstClick);
  connect(SpBtPrior, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtPriorClick);
  connect(SpBtNext, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtNextClick);
  connect(SpBtLast, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtLastClick);
  connect(SpBtAll, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtAllClick);
  // The window filters its own events: a key press that the focused child ignores travels up to
  // its parents and so arrives here, which is how Escape is caught.
  installEventFilter(this);
}

// The body of a destructor runs before the members are destroyed, so the grid goes while
// FDM_Master1 still exists. Left to the QWidget base as an ordinary child, it would be deleted
// after its dataset.
TFrm_Clt_SysLog::~TFrm_Clt_SysLog() { delete cxGrid1; }

// Sets the starting state and loads once, at the first showing; m_shown keeps later show events,
// such as a return to this tab, from resetting the page and filter.
void TFrm_Clt_SysLog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  CurrentPage = 1;
  PageMode = 1;
  BaseFilter = QStringLiteral("1=1");
  PageAction = kPageFirst;
  // Selecting in code does not emit itemClicked, so the load has to be started explicitly below.
  // The node must be selected first, because the load takes its period from it.
  TreeView1->setCurrentItem(TreeView1->topLevelItem(0)->child(0));  // 今日
  StartLoadList();
}

void TFrm_Clt_SysLog::closeEvent(QCloseEvent* event) {
  FDM_Master1.Close();
  QWidget::closeEvent(event);
}

// Returning true consumes Escape once it has closed the window; everything else goes on to the
// base class.
bool TFrm_Clt_SysLog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    CloseWindow();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Inside an MDI area the visible window is the frame around this widget. Closing the frame passes
// the close on to this widget, so closeEvent still runs; without a frame the widget closes itself.
void TFrm_Clt_SysLog::CloseWindow() {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    frame->close();
  } else {
    close();
  }
}

// ---- commands ---------------------------------------------------------------------------------

void TFrm_Clt_SysLog::TreeView1Click() {
  // A click on the tree starts a new list: the keyword condition is dropped from the filter,
  // although the text in Edit1 stays visible until the next search.
  if (TreeView1->currentItem() == nullptr) return;
  PageMode = 1;
  CurrentPage = 1;
  PageAction = kPageFirst;
  BaseFilter = QStringLiteral("1=1");
  StartLoadList();
}

void TFrm_Clt_SysLog::SpeedButton3Click() {
  PageMode = 1;
  CurrentPage = 1;
  PageAction = kPageFirst;
  // The selected date node is left alone, so the keyword is searched within that period:
  // BuildTreeFilter joins the two when the load runs.
  BaseFilter = LogKeywordCondition(Edit1->text());
  StartLoadList();
}

// The four page commands keep BaseFilter, so they move within the current search. They also set
// PageMode back to 1, which ends a previous show of all rows.
void TFrm_Clt_SysLog::SpBtFirstClick() {
  PageMode = 1;
  CurrentPage = 1;
  PageAction = kPageFirst;
  StartLoadList();
}

// The number is not checked here: from page 1 it becomes 0, which QueryList raises to 1 for the
// query, and RefreshListPage then stores the page number that the paging rules return.
void TFrm_Clt_SysLog::SpBtPriorClick() {
  PageMode = 1;
  CurrentPage = CurrentPage - 1;
  PageAction = kPagePrior;
  StartLoadList();
}

void TFrm_Clt_SysLog::SpBtNextClick() {
  PageMode = 1;
  CurrentPage = CurrentPage + 1;
  PageAction = kPageNext;
  StartLoadList();
}

// PageCount comes from the last finished load. With an empty list it can be 0, which QueryList
// again turns into page 1.
void TFrm_Clt_SysLog::SpBtLastClick() {
  PageMode = 1;
  CurrentPage = PageCount;
  PageAction = kPageLast;
  StartLoadList();
}

// Mode 0 asks for all rows at once and stays in force for a refresh, until a page button, a search
// or a click on the tree sets 1 again.
void TFrm_Clt_SysLog::SpBtAllClick() {
  PageMode = 0;
  CurrentPage = 1;
  PageAction = kPageAll;
  StartLoadList();
}

// Nothing is reset, so the same page, mode and filter are queried again with the last page action.
void TFrm_Clt_SysLog::N6Click() { StartLoadList(); }

void TFrm_Clt_SysLog::N1Click() { ui::ExportGridToFile(this, cxGrid1, std::nullopt); }

// ---- load -------------------------------------------------------------------------------------

void TFrm_Clt_SysLog::StartLoadList() {
  // Every path to a new list ends here, so the fields describing the wanted page must be set
  // before this call.
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_SysLog::LoadListThread).Start();
}

// Runs on the worker. The filter step is posted back because it reads the tree widget, and it has
// to precede QueryList, which uses the resulting ListFilter. RefreshListPage comes last, as it
// needs the counts of the query.
void TFrm_Clt_SysLog::LoadListThread(plat::ui::HandBack& back) {
  ui::RunListLoadBody(
      back, this, cxGrid1,
      [this](plat::ui::HandBack& b) {
        b.Post([this] { BuildTreeFilter(); });
        QueryList();
        b.Post([this] { RefreshListPage(); });
      },
      core::WaitTextLoading, plat::ui::GridAfterHide::SelectFirstRow);
  // The counts are copied into the step, so the report describes this load even if m_counts has
  // been overwritten by the time it is shown.
  if (!m_counts.loaded) back.Post([counts = m_counts] { ReportLoadFailure(counts); });
  // Counted for failed loads too. The counter is atomic because it is raised on the worker and may
  // be read from another thread.
  ++m_loads;
}

// Without a selected node the period text is empty. The date is taken anew for each load, so in a
// window left open past midnight the relative periods follow the new day at the next refresh.
void TFrm_Clt_SysLog::BuildTreeFilter() {
  const QTreeWidgetItem* node = TreeView1->currentItem();
  const QString text = node == nullptr ? QString() : node->text(0);
  ListFilter = LogListFilter(BaseFilter, text, plat::Clock::Now().date());
}

// Fills FDM_Master1 and m_counts. The lower bound of 1 absorbs the 0 that the previous-page and
// last-page commands can produce.
void TFrm_Clt_SysLog::QueryList() {
  m_counts = QuerySystemLog(&FDM_Master1, PageMode, std::max(CurrentPage, 1), ListFilter);
}

void TFrm_Clt_SysLog::RefreshListPage() {
  PageCount = m_counts.pageCount;
  // A sort order left on the grid would rearrange the new rows, so it is cleared and they appear
  // as the query ordered them.
  cxGrid1->ClearSorting();
  const LogPagingState state = RefreshLogPaging(m_buttons, PageAction, CurrentPage, PageCount);
  m_buttons = state.buttons;
  CurrentPage = state.currentPage;
  ShowPaging();
}

// Adjusts the counts by calculation instead of a new query. PageCount and m_counts.pageCount must
// stay equal, so both are set together.
void TFrm_Clt_SysLog::ShowRowsLeft(int removed) {
  if (removed <= 0) return;
  const ui::ListCounts after = ui::CountsAfterRemoval({m_counts.rowCount, PageCount, CurrentPage}, removed,
                                                      PageMode == 1, core::ListPageSize);
  m_counts.rowCount = after.rowCount;
  m_counts.pageCount = PageCount = after.pageCount;
  CurrentPage = after.currentPage;
  // Buttons are only switched off here, never on. If page 3 of 3 remains, next and last go off; if
  // one page is left, the button for all rows goes off too.
  if (CurrentPage >= PageCount) m_buttons.next = m_buttons.last = false;
  if (PageCount <= 1) m_buttons.all = false;
  ShowPaging();
}

void TFrm_Clt_SysLog::ShowPaging() {
  SpBtFirst->setEnabled(m_buttons.first);
  SpBtPrior->setEnabled(m_buttons.prior);
  SpBtNext->setEnabled(m_buttons.next);
  SpBtLast->setEnabled(m_buttons.last);
  SpBtAll->setEnabled(m_buttons.all);
  StatusPanels[0]->setText(QStringLiteral("总记录：%1").arg(m_counts.rowCount));
  StatusPanels[1]->setText(QStringLiteral("总页数：%1").arg(PageCount));
  StatusPanels[2]->setText(QStringLiteral("当前页：%1").arg(CurrentPage));
}

// ---- delete -----------------------------------------------------------------------------------

void TFrm_Clt_SysLog::SpBtDelClick() {
  if (FDM_Master1.RecordCount() == 0) return;
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定删除？")) != plat::ui::Answer::Yes) return;
  // The ticked rows, read here on the window thread; the worker deletes them.
  m_doomed.clear();
  auto& controller = cxGrid1->DataController();
  for (int i = 0; i < controller.GetSelectedCount(); ++i) {
    const QVariant id = controller.GetRecordId(controller.SelectedRecordIndex(i));
    // Rows without an id are skipped. The row index counts from 0 and the reported number from 1,
    // so index 4 is named as row 5 in a failure text.
    if (!id.isNull()) m_doomed.append({controller.GetSelectedRowIndex(i) + 1, id.toInt()});
  }
  // With nothing ticked the worker still runs, but over an empty list: no row is deleted and the
  // counts stay as they are.
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_SysLog::DeleteRowsThread).Start();
}

// The overlay goes up first, the database work follows on the worker, and the list is corrected in
// a posted step. Failure texts come last, after the overlay has been taken down.
void TFrm_Clt_SysLog::DeleteRowsThread(plat::ui::HandBack& back) {
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextDeleting,
                               plat::ui::GridAfterHide::KeepPosition);
  });
  QVector<int> deleted;
  const QString failures = DeleteSelectedRows(deleted);
  back.Post([this, deleted] {
    // Only the rows that are gone from the database leave the list, and the counts follow.
    int removed = 0;
    FDM_Master1.DisableControls();
    for (const int id : deleted) {
      // An id that is no longer in the loaded list is passed over and not counted, so the totals
      // drop only by the rows that left the list.
      if (!FDM_Master1.Locate(QStringLiteral("logid"), id)) continue;
      FDM_Master1.Delete();
      ++removed;
    }
    FDM_Master1.EnableControls();
    ShowRowsLeft(removed);
    ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), plat::ui::GridAfterHide::KeepPosition);
  });
  if (!failures.isEmpty()) back.Post([this, failures] { plat::ui::Prompt::InfoText(failures, this); });
  ++m_deletes;
}

// Returns the failure texts, empty when all went well, and fills deleted with the ids that are
// gone. Both can be filled by one run, since a refused row does not stop the others.
QString TFrm_Clt_SysLog::DeleteSelectedRows(QVector<int>& deleted) {
  QString text;
  try {
    // Works from the last ticked row to the first, so the failure lines come out in that order as
    // well.
    for (qsizetype i = m_doomed.size() - 1; i >= 0; --i) {
      const Doomed& row = m_doomed.at(i);
      const QString reason =
          core::DeleteWithReferenceCheck(QStringLiteral("xt_log"), QStringLiteral("logid=%1").arg(row.logId));
      if (reason.isEmpty()) {
        deleted.append(row.logId);
      } else {
        // The reason is put in by the last arg call, so a percent sign within it is not taken for
        // a place marker.
        text += QStringLiteral("序号%1：%2\r\n").arg(row.rowNumber).arg(reason);
      }
    }
  } catch (const std::exception& e) {
    // An exception ends the loop and leaves the remaining rows alone. Ids collected before it stay
    // in deleted, so the caller still removes those rows from the list.
    text += QStringLiteral("操作失败：") + QString::fromUtf8(e.what()) + QStringLiteral("！\r\n");
  }
  return text;
}

}  // namespace tools

#include "moc_TFrm_Clt_SysLog.cpp"
