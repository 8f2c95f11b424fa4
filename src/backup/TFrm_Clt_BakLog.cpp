/*
 * Builds the backup log window and runs its two jobs, loading a page of rows and deleting the
 * ticked ones, on worker threads. The tree and paging handlers set PageMode, CurrentPage and
 * PageAction and then call StartLoadList, which passes copies of them to the worker. The loaded
 * rows come back to the GUI thread, where they replace the contents of FDM_Master1, and the new
 * counts are turned into Paging, which sets the buttons and status panels. A delete does not query
 * again: it drops the deleted rows from FDM_Master1 and adjusts Paging by their number. Both jobs
 * start only when no worker is running, and the wait overlay covers the grid until the result is
 * shown.
 */
#include "backup/TFrm_Clt_BakLog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "backup/BackupLogDelete.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "ui/common/GridExport.h"
#include "ui/common/ListPagingBar.h"
#include "ui/common/OverlaySteps.h"

namespace backup {
namespace {

using plat::ui::Prompt;

// The style sheet makes a flat button look like a link, blue while it can be used and gray while
// it is disabled, so ShowPaging only has to switch the enabled state.
QPushButton* PagingButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setStyleSheet(
      QStringLiteral("QPushButton{color:blue;padding:0 6px;} QPushButton:disabled{color:gray;}"));
  return b;
}

}  // namespace

TFrm_Clt_BakLog::TFrm_Clt_BakLog(QWidget* owner) : QDialog(owner) {
  // reject() asks CloseAllowed, so with this set the window stays open while a load or delete is
  // running.
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_Clt_BakLog"));
  setWindowTitle(QStringLiteral("备份日志"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setMinimumSize(835, 500);
  resize(878, 452);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* top = new QWidget(this);
  top->setFixedHeight(60);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->addStretch(1);
  SpBtDel = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("删除"), top);
  SpBtClose =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"), top);
  SpBtDel->setFixedSize(90, 36);
  SpBtClose->setFixedSize(90, 36);
  topLayout->addWidget(SpBtDel);
  topLayout->addWidget(SpBtClose);
  root->addWidget(top);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* pages = new QTabWidget(splitter);
  TreeView1 = new QTreeWidget();
  TreeView1->setHeaderHidden(true);
  TreeView1->setFrameShape(QFrame::NoFrame);
  TreeView1->setIndentation(19);
  const QStringList captions = BackupLogTreeCaptions();
  // The first caption becomes the root and the others its children in list order. SelectNode and
  // SelectedNode count on this order: caption i is node i, so the list must not be empty and its
  // order must match what BackupLogFilter expects for a node number.
  auto* rootNode = new QTreeWidgetItem(TreeView1, {captions.first()});
  for (int i = 1; i < captions.size(); ++i) new QTreeWidgetItem(rootNode, {captions.at(i)});
  TreeView1->expandAll();
  pages->addTab(TreeView1, QStringLiteral("日期"));
  pages->setMinimumWidth(120);

  cxGrid1 = new plat::ui::DataGrid(splitter);
  cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
  cxGrid1->SetKeyFieldNames(QStringLiteral("baklogid"));
  cxGrid1->SetCheckBoxSelection(true, true);
  struct Col {
    const char16_t* field;
    const char16_t* caption;
    int width;
    bool visible;
  };
  // The field names must match the columns of the loaded table. The id column is hidden but
  // needed: it is the grid's key field, and StartDeleteRows reads the id of each ticked row from
  // the same field.
  const Col cols[] = {{u"baklogid", u"ID", 30, false},
                      {u"bakdate", u"备份时间", 150, true},
                      {u"accountname", u"类型", 100, true},
                      {u"operator", u"操作员", 100, true},
                      {u"bakfile", u"备份文件", 500, true}};
  for (const Col& c : cols) {
    plat::ui::GridColumn column;
    column.field = QString::fromUtf16(c.field);
    column.caption = QString::fromUtf16(c.caption);
    column.width = c.width;
    column.visible = c.visible;
    cxGrid1->AddColumn(column);
  }
  cxGrid1->SetColumnAutoWidth(true);
  plat::ui::ApplyGridStyles(*cxGrid1);
  // The grid works on this member table directly, so new rows reach the screen by changing
  // FDM_Master1. The destructor has to undo this link.
  cxGrid1->SetDataSet(&FDM_Master1);
  splitter->addWidget(pages);
  splitter->addWidget(cxGrid1);
  // 160 and 718 add up to the 878 of the initial width. Only the grid has a stretch factor, so it
  // takes the extra room when the window grows.
  splitter->setSizes({160, 718});
  splitter->setStretchFactor(1, 1);
  root->addWidget(splitter, 1);

  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(24);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(4, 0, 4, 0);
  // These texts stand only until the first load, when ShowPaging replaces all three.
  const char16_t* panelTexts[] = {u"总记录：0", u"总页数：0", u"当前页：1"};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(QString::fromUtf16(panelTexts[i]), bottom);
    StatusPanels[i]->setFixedWidth(105);
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    bottomLayout->addWidget(StatusPanels[i]);
  }
  bottomLayout->addStretch(1);
  SpBtFirst = PagingButton(QStringLiteral("首页"), bottom);
  SpBtPrior = PagingButton(QStringLiteral("上一页"), bottom);
  SpBtNext = PagingButton(QStringLiteral("下一页"), bottom);
  SpBtLast = PagingButton(QStringLiteral("尾页"), bottom);
  SpBtAll = PagingButton(QStringLiteral("全部"), bottom);
  for (QPushButton* b : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll}) bottomLayout->addWidget(b);
  root->addWidget(bottom);

  auto* menu = new QMenu(this);
  QAction* refresh = menu->addAction(QStringLiteral("刷新"), this, &TFrm_Clt_BakLog::N6Click);
  refresh->setShortcut(Qt::Key_F5);
  menu->addSeparator();
  menu->addAction(QStringLiteral("导出数据"), this, &TFrm_Clt_BakLog::N1Click);
  // The shortcut on the menu entry shows the key beside its text; this one makes F5 work while the
  // menu is closed.
  auto* f5 = new QShortcut(Qt::Key_F5, this);
  connect(f5, &QShortcut::activated, this, &TFrm_Clt_BakLog::N6Click);
  cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cxGrid1, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& pos) { menu->popup(cxGrid1->mapToGlobal(pos)); });

  // itemClicked comes from a click and not from setCurrentItem, so SelectNode can move the
  // selection without starting a load of its own.
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  connect(SpBtDel, &QPushButton::clicked, this, &TFrm_Clt_BakLog::SpBtDelClick);
  connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpBtFirst, &QPushButton::clicked, this, &TFrm_Clt_BakLog::SpBtFirstClick);
  connect(SpBtPrior, &QPushButton::clicked, this, &TFrm_Clt_BakLog::SpBtPriorClick);
  connect(SpBtNext, &QPushButton::clicked, this, &TFrm_Clt_BakLog::SpBtNextClick);
  connect(SpBtLast, &QPushButton::clicked, this, &TFrm_Clt_BakLog::SpBtLastClick);
  connect(SpBtAll, &QPushButton::clicked, this, &TFrm_Clt_BakLog::SpBtAllClick);
}

// Members are destroyed before the QDialog base deletes its child widgets, so the grid outlives
// FDM_Master1 for a moment. Detaching it here keeps it from reaching a table that is gone.
TFrm_Clt_BakLog::~TFrm_Clt_BakLog() { cxGrid1->SetDataSet(nullptr); }

// Show events can come again, for example after the window was hidden, so m_shownOnce limits the
// sizing and the first load to the first one.
void TFrm_Clt_BakLog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shownOnce) return;
  m_shownOnce = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Three quarters of the free screen area, but not below the minimum size. A width of 1920
    // gives 480 * 3 = 1440; a width of 1000 gives 750 and is raised to 835.
    resize(std::max(835, area.width() / 4 * 3), std::max(500, area.height() / 4 * 3));
  }
  // The node has to be selected before StartLoadList, which reads it to build the filter.
  SelectNode(1);
  CurrentPage = 1;
  PageMode = 1;
  BaseFilter = QStringLiteral("1=1");
  PageAction = kLogFirst;
  StartLoadList();
}

void TFrm_Clt_BakLog::resizeEvent(QResizeEvent* event) { QDialog::resizeEvent(event); }

// Node 0 is the root and node n is its child n - 1. For a number past the last child, child()
// returns null and the selection stays as it was.
void TFrm_Clt_BakLog::SelectNode(int index) {
  QTreeWidgetItem* root = TreeView1->topLevelItem(0);
  QTreeWidgetItem* node = index == 0 ? root : root->child(index - 1);
  if (node != nullptr) TreeView1->setCurrentItem(node);
}

// The reverse of SelectNode: -1 with nothing selected, 0 for the root, otherwise the child's
// position plus one, so the first child gives 1.
int TFrm_Clt_BakLog::SelectedNode() const {
  const QTreeWidgetItem* node = TreeView1->currentItem();
  if (node == nullptr) return -1;
  if (node->parent() == nullptr) return 0;
  return node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node)) + 1;
}

void TFrm_Clt_BakLog::TreeView1Click() {
  if (TreeView1->currentItem() == nullptr) return;
  // The condition 1=1 is true for every record, so the narrowing comes from the node number that
  // StartLoadList passes to BackupLogFilter along with it. Another node means another list, hence
  // the return to page 1.
  BaseFilter = QStringLiteral("1=1");
  CurrentPage = 1;
  PageMode = 1;
  PageAction = kLogFirst;
  StartLoadList();
}

// Mode, page, action and node stay as they are, so a refresh asks for the same page again.
void TFrm_Clt_BakLog::N6Click() { StartLoadList(); }

void TFrm_Clt_BakLog::SpBtFirstClick() {
  PageMode = 1;
  CurrentPage = 1;
  PageAction = kLogFirst;
  StartLoadList();
}
// The page number is not checked here or in SpBtNextClick. Both rely on ShowPaging having disabled
// the button where there is no page to go to.
void TFrm_Clt_BakLog::SpBtPriorClick() {
  PageMode = 1;
  CurrentPage -= 1;
  PageAction = kLogPrior;
  StartLoadList();
}
void TFrm_Clt_BakLog::SpBtNextClick() {
  PageMode = 1;
  CurrentPage += 1;
  PageAction = kLogNext;
  StartLoadList();
}
void TFrm_Clt_BakLog::SpBtLastClick() {
  PageMode = 1;
  // This is the page count of the last load, as lowered by any deletes since.
  CurrentPage = Paging.pageCount;
  PageAction = kLogLast;
  StartLoadList();
}
void TFrm_Clt_BakLog::SpBtAllClick() {
  // Mode 0 is the unpaged list. The other paging buttons and a click in the tree set it back to 1.
  PageMode = 0;
  CurrentPage = 1;
  PageAction = kLogAll;
  StartLoadList();
}

void TFrm_Clt_BakLog::StartLoadList() {
  // One load at a time: a request while one runs is dropped (the overlay
  // covers the window meanwhile).
  if (ActiveWorkers() > 0) return;
  // Everything the worker needs is read here, on the GUI thread.
  ListFilter = BackupLogFilter(BaseFilter, SelectedNode());
  // The worker gets copies, so a click that changes the members during the load does not alter the
  // query under way.
  const int mode = PageMode, page = CurrentPage, action = PageAction;
  const QString filter = ListFilter;
  plat::ui::TMyAnonymousProcedure(this, [this, mode, page, action, filter](plat::ui::HandBack& back) {
    LoadListThread(back, mode, page, action, filter);
  }).Start();
}

// Runs on the worker thread and touches the window only through the steps it posts. The rows are
// collected in a local table, which is then moved to the GUI thread, so the grid does not see a
// half-filled one.
void TFrm_Clt_BakLog::LoadListThread(plat::ui::HandBack& back, int mode, int page, int action,
                                     const QString& filter) {
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextLoading,
                               plat::ui::GridAfterHide::SelectFirstRow);
  });
  plat::db::MemTable loaded;
  core::QueryCounts counts;
  try {
    counts = LoadBackupLogPage(&loaded, mode, page, filter);
  } catch (...) {
    // The list shows no rows.
    core::WriteCaughtErrorLog(core::kErrorCodeSelect);
  }
  back.Deliver(std::move(loaded), [this, counts, action](plat::db::MemTable rows) {
    FDM_Master1.TakeData(std::move(rows));
    cxGrid1->ClearSorting();
    ShowPageStatus(counts, action);
    ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), plat::ui::GridAfterHide::SelectFirstRow);
    // The message comes last so that it appears over the finished list and not under the wait
    // overlay.
    if (!counts.loaded) Prompt::Info(QStringLiteral("操作失败：") + counts.error + QStringLiteral("！"));
  });
}

void TFrm_Clt_BakLog::ShowPageStatus(const core::QueryCounts& counts, int action) {
  // NextBackupLogPaging works from the previous paging, so it needs the requested page first. Its
  // answer is copied back because it may differ from the request, and the next step up or down
  // counts from CurrentPage.
  Paging.currentPage = CurrentPage;
  Paging = NextBackupLogPaging(Paging, counts, action);
  CurrentPage = Paging.currentPage;
  ShowPaging();
}

void TFrm_Clt_BakLog::ShowRowsLeft(int removed) {
  if (removed <= 0) return;
  const ui::ListCounts after = ui::CountsAfterRemoval({Paging.rowCount, Paging.pageCount, CurrentPage},
                                                      removed, PageMode == 1, core::ListPageSize);
  Paging.rowCount = after.rowCount;
  Paging.pageCount = after.pageCount;
  Paging.currentPage = CurrentPage = after.currentPage;
  // The page count may have shrunk to the current page: on page 3 of 4, losing the fourth page
  // leaves nothing to go forward to. Buttons are only switched off here; switching them on is left
  // to the next load.
  if (CurrentPage >= Paging.pageCount) Paging.next = Paging.last = false;
  if (Paging.pageCount <= 1) Paging.all = false;
  ShowPaging();
}

void TFrm_Clt_BakLog::ShowPaging() {
  SpBtFirst->setEnabled(Paging.first);
  SpBtPrior->setEnabled(Paging.prior);
  SpBtNext->setEnabled(Paging.next);
  SpBtLast->setEnabled(Paging.last);
  SpBtAll->setEnabled(Paging.all);
  StatusPanels[0]->setText(Paging.RowsText());
  StatusPanels[1]->setText(Paging.PagesText());
  StatusPanels[2]->setText(Paging.PageText());
}

void TFrm_Clt_BakLog::SpBtDelClick() {
  if (cxGrid1->DataController().GetRowCount() == 0) return;
  if (Prompt::Question(QStringLiteral("是否确定删除？备份文件将同时被删除，请慎重！")) !=
      plat::ui::Answer::Yes) {
    return;
  }
  StartDeleteRows();
}

void TFrm_Clt_BakLog::StartDeleteRows() {
  if (ActiveWorkers() > 0) return;
  // The selection is read here; the worker walks it last shown row first.
  plat::ui::DataControllerFacade& dc = cxGrid1->DataController();
  // A missing id field skips every row, since nothing could be deleted by id. A missing file field
  // still lets the row through, with an empty file name.
  const int bakfile = FDM_Master1.FieldIndex(QStringLiteral("bakfile"));
  const int key = FDM_Master1.FieldIndex(QStringLiteral("baklogid"));
  QVector<BackupLogRow> rows;
  for (int i = dc.GetSelectedCount() - 1; i >= 0; --i) {
    const int record = dc.SelectedRecordIndex(i);
    if (record < 0 || key < 0) continue;
    // The grid counts rows from 0, so the one shown first is passed on as row 1.
    rows << BackupLogRow{dc.GetSelectedRowIndex(i) + 1, FDM_Master1.Value(record, key).toLongLong(),
                         bakfile < 0 ? QString() : FDM_Master1.Value(record, bakfile).toString()};
  }
  plat::ui::TMyAnonymousProcedure(this, [this, rows](plat::ui::HandBack& back) {
    DeleteRowsThread(back, rows);
  }).Start();
}

void TFrm_Clt_BakLog::DeleteRowsThread(plat::ui::HandBack& back, const QVector<BackupLogRow>& rows) {
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextDeleting,
                               plat::ui::GridAfterHide::SelectFirstRow);
  });
  BackupLogDeleteResult result;
  try {
    result = DeleteBackupLogRows(rows);
  } catch (...) {
    // The list drops no row; what was deleted shows at the next load.
    core::WriteCaughtErrorLog(core::kErrorCodeDelete);
  }
  // Only the ids reported as deleted leave the list, so a row whose deletion failed stays visible.
  // After an exception the id list is empty, ShowRowsLeft gets 0 and the counts stay unchanged.
  back.Post([this, deletedIds = result.deletedIds] {
    int removed = 0;
    // Holds back the grid's updates while the rows go one by one; it must be paired with
    // EnableControls below.
    FDM_Master1.DisableControls();
    for (qint64 id : deletedIds) {
      if (!FDM_Master1.Locate(QStringLiteral("baklogid"), id)) continue;
      FDM_Master1.Delete();
      ++removed;
    }
    FDM_Master1.EnableControls();
    ShowRowsLeft(removed);
    ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), plat::ui::GridAfterHide::SelectFirstRow);
  });
  // Posted after the list update, so the text appears once the overlay is gone.
  if (!result.text.isEmpty()) back.Post([this, text = result.text] { Prompt::InfoText(text, this); });
}

void TFrm_Clt_BakLog::N1Click() { ui::ExportGridToFile(this, cxGrid1, std::nullopt); }

// Esc, the exit button and the title bar's close button all end here, because QDialog's close
// event calls reject() and ignores the event if the window is still visible afterwards.
void TFrm_Clt_BakLog::reject() {
  if (!CloseAllowed()) return;
  QDialog::reject();
}

}  // namespace backup

#include "moc_TFrm_Clt_BakLog.cpp"
