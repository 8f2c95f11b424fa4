/*
 * Runs a list window with a category tree, a search bar, state buttons and a paged grid. FormShow
 * builds the controls and starts two workers: one fills the tree, the other builds the grid
 * columns and then starts the first list load. Search, state and tree clicks set BaseCondition and
 * go through NewQuery; StartLoadList joins the conditions and loads on a worker. Workers touch
 * controls only in steps handed back to the window. Hooks such as ListFrom, QueryTree, OpenEditor
 * and DeleteRow bring in what differs between lists.
 */
#include "basedata/DirectoryListWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <utility>

#include "basedata/CategoryTableChanges.h"
#include "basedata/ListRowsWatch.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "settings/SettingsValues.h"
#include "shell/FormRegistry.h"
#include "ui/common/GridExport.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LayoutColumns.h"
#include "ui/common/ListControls.h"
#include "ui/common/MessageSteps.h"
#include "ui/common/OverlaySteps.h"

namespace basedata {
namespace {

using ui::ListToolButton;

// Returns the widget it was given, so naming fits into the expression that creates it. The names
// matter beyond display: StatusBar1 is later found by its name.
template <class W>
W* Named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

// Both timers are single-shot with interval 0: several start calls in one pass of the event loop
// lead to one run, after the current handler has returned. A burst of change notices therefore
// costs one refresh.
DirectoryListWindow::DirectoryListWindow(QWidget* owner) : QWidget(owner) {
  m_followEditor = new QTimer(this);
  m_followEditor->setSingleShot(true);
  m_followEditor->setInterval(0);
  connect(m_followEditor, &QTimer::timeout, this, &DirectoryListWindow::FollowEditorRows);
  m_followTree = new QTimer(this);
  m_followTree->setSingleShot(true);
  m_followTree->setInterval(0);
  connect(m_followTree, &QTimer::timeout, this, [this] {
    // Before the first show there is no tree to refresh, and FormShow loads it anyway.
    if (!m_built) return;
    // Asks the tree load to return to the node that is current now; without it the refill would
    // lose the user's place.
    m_keepTreeNode = true;
    StartLoadTree();
  });
  connect(&CategoryTableChanges::Instance(), &CategoryTableChanges::Changed, this,
          [this](const QString& table) {
            // An empty name is ruled out first, so a list whose TreeTable() is empty never matches
            // a notice.
            if (!table.isEmpty() && table == TreeTable()) m_followTree->start();
          });
}

DirectoryListWindow::~DirectoryListWindow() = default;

// Only the first call does anything; later ones return at once, so the controls are built a single
// time. The setup values are stored before the loads start, because the workers rely on the grid
// name and key column.
void DirectoryListWindow::FormShow(const Setup& setup) {
  if (m_built) return;
  m_built = true;
  m_gridName = setup.gridName;
  m_keyColumn = setup.keyColumn;
  m_caption = setup.caption;
  m_rightModule = setup.rightModule;
  setWindowTitle(setup.caption);
  BuildControls(setup);
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setMaxVisibleItems(ComboBox1->count());
  // Paging and search state must be in place before the list loads. The first list load is not
  // started here: it follows the grid layout, since the rows need their columns.
  CurrentPage = 1;
  PagedMode = 1;
  BaseCondition = QStringLiteral("1=1");
  PageAction = 0;
  // The tree and the layout load independently and may finish in either order. If the list comes
  // first, no tree node is selected and no category condition is added.
  StartLoadTree();
  StartLoadGridLayout();
}

// Creates the controls first and connects them at the end, so setting them up does not run the
// click handlers. The widgets are owned by their Qt parents and are not deleted by hand.
void DirectoryListWindow::BuildControls(const Setup& setup) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* splitter = Named(new QSplitter(Qt::Horizontal, this), QStringLiteral("Splitter1"));
  outer->addWidget(splitter);

  Panel18 = Named(new QFrame(splitter), QStringLiteral("Panel18"));
  auto* left = new QVBoxLayout(Panel18);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  PageControl1 = Named(new QTabWidget(Panel18), QStringLiteral("PageControl1"));
  TreeView1 = Named(new QTreeWidget, QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  PageControl1->addTab(TreeView1, setup.treeTab);
  PageControl1->widget(0)->setObjectName(QStringLiteral("TreeView1"));
  left->addWidget(PageControl1, 1);
  // A child of the tree, so the indicator floats over it instead of taking room in the layout.
  AID_Tree = Named(new plat::ui::ActivityIndicator(TreeView1), QStringLiteral("AID_Tree"));
  AID_Tree->SetColor(Qt::darkGray);
  AID_Tree->setGeometry(70, 60, 40, 40);
  AID_Tree->hide();
  Panel8 = Named(new QFrame(Panel18), QStringLiteral("Panel8"));
  Panel8->setFixedHeight(32);
  auto* radios = new QHBoxLayout(Panel8);
  radios->setContentsMargins(6, 2, 6, 2);
  // value() yields an empty text when the setup gives fewer than three state texts, where an index
  // would be out of range.
  RadioButton1 = Named(new QRadioButton(setup.stateTexts.value(0), Panel8), QStringLiteral("RadioButton1"));
  RadioButton2 = Named(new QRadioButton(setup.stateTexts.value(1), Panel8), QStringLiteral("RadioButton2"));
  RadioButton3 = Named(new QRadioButton(setup.stateTexts.value(2), Panel8), QStringLiteral("RadioButton3"));
  // The list starts with the entries in use: BuildListFilter turns this button into useflag=0.
  RadioButton2->setChecked(true);
  for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3}) radios->addWidget(radio);
  left->addWidget(Panel8);
  Panel18->setMinimumWidth(160);

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  Panel2 = Named(new QFrame(right), QStringLiteral("Panel2"));
  Panel2->setFixedHeight(60);
  auto* bar = new QHBoxLayout(Panel2);
  const ui::ListSearchBar search = ui::AddListSearchBar(bar, Panel2, setup.searchItems);
  Label6 = search.fieldLabel;
  ComboBox1 = search.choice;
  Label7 = search.conditionLabel;
  Edit1 = search.text;
  SpeedButton3 = search.query;
  bar->addStretch(1);
  Panel3 = Named(new QFrame(Panel2), QStringLiteral("Panel3"));
  auto* commands = new QHBoxLayout(Panel3);
  commands->setContentsMargins(0, 0, 0, 0);
  SpBtAdd = ListToolButton(QStringLiteral("SpBtAdd"), QStringLiteral("新增"), Panel3);
  SpBtEdit = ListToolButton(QStringLiteral("SpBtEdit"), QStringLiteral("修改"), Panel3);
  SpBtDelete = ListToolButton(QStringLiteral("SpBtDelete"), QStringLiteral("删除"), Panel3);
  SpBtClose = ListToolButton(QStringLiteral("SpBtClose"), QStringLiteral("退出"), Panel3);
  for (QToolButton* button : {SpBtAdd, SpBtEdit, SpBtDelete, SpBtClose}) {
    button->setMinimumWidth(56);
    commands->addWidget(button);
  }
  bar->addWidget(Panel3);
  rightLayout->addWidget(Panel2);

  AutoResfreshPop1 = Named(new QMenu(this), QStringLiteral("AutoResfreshPop1"));
  cxGrid1 = Named(new plat::ui::DataGrid(right), QStringLiteral("cxGrid1"));
  // Binds the grid to FDM_Master1, the same table the loads fill and the editor and delete steps
  // change.
  ui::SetUpTickedGrid(cxGrid1, &FDM_Master1, setup.keyColumn, AutoResfreshPop1);
  cxGrid1->SetCellAutoHeight(true);
  cxGrid1->SetFontSize(settings::GridDataFontSize);
  rightLayout->addWidget(cxGrid1, 1);

  rightLayout->addWidget(AddPagingBar(right, this));
  // The lookup by name needs the paging bar to exist already, so it has to follow AddPagingBar.
  StatusBar1 = PagingBar->findChild<QFrame*>(QStringLiteral("StatusBar1"));
  // Only the right side has a stretch factor, so extra width goes to the grid and the tree keeps
  // its size.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({setup.treeWidth, 1000});

  N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  N6->setShortcut(QKeySequence(Qt::Key_F5));
  // F5 works only while the focus is inside this window. The action is also added to the window
  // itself, because the shortcut is tied to the widgets that carry the action, and the popup menu
  // alone does not hold the focus.
  N6->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(N6);
  AutoResfreshPop1->addSeparator();
  // The window's own commands land here, between the refresh and export entries.
  AddMenuCommands(AutoResfreshPop1);
  N8 = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
  AutoResfreshPop1->addSeparator();
  N1 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
  // Checked once while building, so the dialog must be registered before this window is first
  // shown for the entry to be enabled.
  N1->setEnabled(static_cast<bool>(shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_GridCfg"))));

  TreePop1 = Named(new QMenu(this), QStringLiteral("TreePop1"));
  MenuItem13 = TreePop1->addAction(QStringLiteral("刷新"));
  TreePop1->addSeparator();
  MenuItem16 = TreePop1->addAction(QStringLiteral("展开"));
  MenuItem17 = TreePop1->addAction(QStringLiteral("收拢"));
  // For a scrolling view the position comes in viewport coordinates, hence the mapping through
  // viewport().
  connect(TreeView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { TreePop1->popup(TreeView1->viewport()->mapToGlobal(at)); });

  // itemClicked reports user clicks only. Refilling the tree or restoring the current node from
  // code therefore starts no query.
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3})
    connect(radio, &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
  connect(SpBtAdd, &QToolButton::clicked, this, &DirectoryListWindow::SpBtAddClick);
  connect(SpBtEdit, &QToolButton::clicked, this, &DirectoryListWindow::SpBtEditClick);
  connect(SpBtDelete, &QToolButton::clicked, this, &DirectoryListWindow::SpBtDeleteClick);
  connect(SpBtClose, &QToolButton::clicked, this, &DirectoryListWindow::SpBtCloseClick);
  ui::ConnectListSearchBar(search, this);
  ComboBox1->installEventFilter(this);
  connect(N6, &QAction::triggered, this, &DirectoryListWindow::N6Click);
  connect(N8, &QAction::triggered, this, &DirectoryListWindow::N8Click);
  connect(N1, &QAction::triggered, this, &DirectoryListWindow::N1Click);
  connect(MenuItem13, &QAction::triggered, this, &DirectoryListWindow::MenuItem13Click);
  connect(MenuItem16, &QAction::triggered, this, &DirectoryListWindow::MenuItem16Click);
  connect(MenuItem17, &QAction::triggered, this, &DirectoryListWindow::MenuItem17Click);
  // A double click takes the same way as the button, including its right check.
  connect(cxGrid1->MainView(), &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
  // Esc closes this window only, not the other tab windows of the main window.
  auto* esc =
      new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
}

bool DirectoryListWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the search choice moves on to the search text.
  if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
    // Return is the main key and Enter the one on the number pad; returning true keeps the key
    // from the combo box.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Edit1->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- rights and rows ---------------------------------------------------------------------------

QString DirectoryListWindow::RightCode(int operation) const {
  return core::RightCode(m_rightModule, operation);
}

// Tells the user about a missing right itself, so callers simply return on false.
bool DirectoryListWindow::CheckRight(int operation) const {
  const QString code = RightCode(operation);
  if (core::HasRight(code)) return true;
  plat::ui::Prompt::Info(core::RightRefusalText(code, core::kRightAdvicePathBaseData));
  return false;
}

bool DirectoryListWindow::ListEmpty() const {
  // A closed table counts as empty, which is the state while a layout is being rebuilt.
  return !FDM_Master1.Active() || FDM_Master1.RecordCount() == 0;
}

bool DirectoryListWindow::RootOrNothingSelected() const {
  QTreeWidgetItem* node = TreeView1->currentItem();
  // A current item need not be selected, so both are tested. Only the first top-level node stands
  // for the whole list; any other top-level node filters like a category.
  return node == nullptr || !node->isSelected() || TreeView1->indexOfTopLevelItem(node) == 0;
}

QList<DirectoryRow> DirectoryListWindow::SelectedRows() const {
  QList<DirectoryRow> rows;
  // The grid's row numbers count from 1.
  for (const ui::TickedRow& row : ui::TickedRows(*cxGrid1)) rows.append({row.rowIndex + 1, row.id});
  return rows;
}

void DirectoryListWindow::SetOverlay(bool show, const QString& text, int keepPosition) {
  ui::ShowWaitOverlayForGrid(this, cxGrid1, show, text, ui::GridAfterHideOf(keepPosition));
}

// ---- loads ------------------------------------------------------------------------------------

QString DirectoryListWindow::BuildListFilter() const {
  // Builds the condition by appending: with the second state button and a category chosen, "1=1"
  // becomes "1=1 and a.useflag=0" followed by TreeCondition's text. That text must bring its own
  // leading " and", and the list's from part must use the alias a.
  QString condition = BaseCondition;
  if (!RadioButton1->isChecked()) {
    condition +=
        RadioButton2->isChecked() ? QStringLiteral(" and a.useflag=0") : QStringLiteral(" and a.useflag=1");
  }
  if (!RootOrNothingSelected()) condition += TreeCondition(TreeView1->currentItem());
  return condition;
}

// Everything the worker needs is read here on the GUI thread and passed by value, so later clicks
// cannot change a running load. The generation number lets the load find out on its return whether
// a newer one was started.
void DirectoryListWindow::StartLoadList() {
  ListCondition = BuildListFilter();
  const int generation = BeginLoad();
  const QString condition = ListCondition;
  const int mode = PagedMode;
  const int page = CurrentPage;
  plat::ui::TMyAnonymousProcedure(this, [this, generation, condition, mode, page](plat::ui::HandBack& back) {
    LoadListThread(back, generation, condition, mode, page);
  }).Start();
}

void DirectoryListWindow::LoadListThread(plat::ui::HandBack& back, int generation, QString condition,
                                         int mode, int page) {
  // Two hand-backs only: the overlay with the statement's parts, then the rows
  // with the page status and the overlay's end.
  const auto [from, fields] = back.Ask(
      [this] {
        SetOverlay(true, core::WaitTextLoading, 0);
        return std::pair(ListFrom(), ListFields());
      },
      std::pair<QString, QString>());
  if (from.isEmpty()) return;  // the window was closed meanwhile
  plat::db::MemTable rows;
  core::QueryCounts counts;
  try {
    // Ordering by the key keeps the pages consistent: without a fixed order a row could show up on
    // two pages or on none.
    counts = core::OpenPagedQuery(&rows, mode, from, fields, m_keyColumn + QStringLiteral(" asc"),
                                  m_keyColumn, page, condition);
  } catch (...) {
    // The query logs its own failures; this is anything else that ended it.
    core::WriteCaughtErrorLog(core::kErrorCodeSelect);
    // Drops counts that may have been half filled when the query ended.
    counts = core::QueryCounts();
  }
  // The rows are moved into the step rather than copied, and mutable keeps them changeable there.
  back.Post([this, generation, rows = std::move(rows), counts]() mutable {
    // A newer request was made meanwhile: its own load shows its rows.
    const bool latest = LatestLoad(generation);
    try {
      if (latest) ShowLoadedPage(cxGrid1, FDM_Master1, rows, counts);
    } catch (...) {
      // The overlay goes all the same.
    }
    // Runs for an outdated load too: each load put up the overlay once and has to end it once.
    SetOverlay(false, QString(), 0);
    if (latest) emit ListLoaded();
  });
}

// Reloads the tree and then the list. The list waits for the tree through m_listAfterTree, which
// the last step of LoadTreeThread picks up, so its filter is built from the refreshed tree.
void DirectoryListWindow::ReloadFromBook() {
  if (!m_built) return;  // not shown yet: its first show loads both
  m_listAfterTree = true;
  StartLoadTree();
}

void DirectoryListWindow::N6Click() {
  if (!m_built) return;
  // The user's node is kept on a manual refresh, so the list comes back for the same category.
  m_keepTreeNode = true;
  ReloadFromBook();
}

void DirectoryListWindow::StartLoadTree() {
  plat::ui::TMyAnonymousProcedure(this, &DirectoryListWindow::LoadTreeThread).Start();
}

void DirectoryListWindow::ShowTreeBusy(bool busy) {
  AID_Tree->setVisible(busy);
  AID_Tree->SetAnimate(busy);
}

// Reads the tree rows on the worker and fills the tree in a handed-back step. The closing step
// runs after a failed query as well, so the busy indicator ends and a waiting list load still
// starts.
void DirectoryListWindow::LoadTreeThread(plat::ui::HandBack& back) {
  back.Post([this] { ShowTreeBusy(true); });
  try {
    plat::db::MemTable rows;
    // This hook runs on the worker thread, so it must not touch controls; FillTree below runs on
    // the GUI thread and may.
    QueryTree(&rows);
    back.Deliver(std::move(rows), [this](plat::db::MemTable loaded) {
      const QTreeWidgetItem* current = TreeView1->currentItem();
      // The node's key is read before FillTree replaces the nodes. The flag is taken first in the
      // test, so it is cleared even when no node is current and cannot affect a later load.
      const QVariant kept = std::exchange(m_keepTreeNode, false) && current != nullptr
                                ? current->data(0, Qt::UserRole)
                                : QVariant();
      FillTree(loaded);
      if (!kept.isValid()) return;
      for (QTreeWidgetItemIterator it(TreeView1); *it != nullptr; ++it) {
        // Nodes are matched by stored key, as the old item pointers are no use after the refill.
        // If the entry is gone, nothing matches and the tree stays as FillTree left it.
        if ((*it)->data(0, Qt::UserRole) == kept) {
          TreeView1->setCurrentItem(*it);
          break;
        }
      }
    });
  } catch (const plat::ui::StepDropped&) {
    // Has to come before the catch-all, which would swallow it and let the worker go on handing
    // back steps after one was dropped.
    throw;
  } catch (...) {
    // The query logged its failure; the tree keeps what it shows.
  }
  back.Post([this] {
    ShowTreeBusy(false);
    // The flag is cleared while it is read, so one request leads to one list load.
    if (std::exchange(m_listAfterTree, false)) StartLoadList();
  });
}

void DirectoryListWindow::StartLoadGridLayout() {
  const QString name = m_gridName;
  plat::ui::TMyAnonymousProcedure(this, [this, name](plat::ui::HandBack& back) {
    LoadGridLayoutThread(back, name);
  }).Start();
}

// Loads the stored column layout, rebuilds the grid columns and then starts a list load. The list
// load follows even when the layout failed.
void DirectoryListWindow::LoadGridLayoutThread(plat::ui::HandBack& back, QString gridName) {
  back.Post([this] { SetOverlay(true, core::WaitTextGridConfig, 0); });
  try {
    plat::db::MemTable loaded;
    ui::LoadGridLayout(gridName, &loaded);
    back.Deliver(std::move(loaded), [this](plat::db::MemTable layout) {
      // The old rows are closed before the columns change under them; the list load at the end
      // fills the table again.
      FDM_Master1.Close();
      const QVector<ui::LayoutRow> rows = ui::ReadLayoutRows(layout);
      QList<QString> fields;
      QList<QString> byFields;
      for (const ui::LayoutRow& row : rows) {
        // Both lists get one entry per layout row, so the same index in each refers to the same
        // column.
        fields << row.field;
        byFields << row.byField;
      }
      ui::BuildGridColumns(*cxGrid1, rows, ui::LayoutBuild());
      layout.Close();
      ColumnsBuilt(fields, byFields);
    });
  } catch (const plat::ui::StepDropped&) {
    throw;
  } catch (...) {
    // The layout load reports its own failures; the list is loaded all the same.
  }
  // This overlay ends before the next step starts the list load, which puts up its own.
  back.Post([this] { SetOverlay(false, QString(), 0); });
  back.Post([this] { StartLoadList(); });
}

// ---- commands ---------------------------------------------------------------------------------

void DirectoryListWindow::NewQuery() { SpBtFirstClick(); }

void DirectoryListWindow::SpBtAddClick() {
  if (!CheckRight(core::kRightAdd)) return;
  RunEditor(0);
}

void DirectoryListWindow::SpBtEditClick() {
  if (!CheckRight(core::kRightModify)) return;
  // The right is checked before the list, so a user without it gets the refusal even when there is
  // nothing to edit.
  if (ListEmpty()) return;
  RunEditor(1);
}

void DirectoryListWindow::RunEditor(int editMode) {
  // The editor is modal and writes each record it saves into the list: the
  // counts and the state filter follow each one while it is still open.
  m_editorRows = FDM_Master1.Active() ? FDM_Master1.RecordCount() : 0;
  {
    // The inner block ends the watch as soon as the editor is closed. The timer puts the follow-up
    // off until the editor's change to the table is finished.
    const ListRowsWatch watch(FDM_Master1, [this] { m_followEditor->start(); });
    OpenEditor(editMode);
  }
  // A run may still be pending; it is dropped and replaced by the direct call, so the list is up
  // to date before RunEditor returns.
  m_followEditor->stop();
  FollowEditorRows();
}

// Brings the counts and the state filter in line after the editor has stored something. It can run
// many times while the editor is open, so each run compares with the count the previous one left.
void DirectoryListWindow::FollowEditorRows() {
  // While a row is being added or edited nothing is touched, as moving the cursor would disturb
  // it. The baseline stays too, so a later run still counts the new rows.
  if (!FDM_Master1.Active() || FDM_Master1.State() != plat::db::DataSetState::Browse) return;
  const int count = FDM_Master1.RecordCount();
  // With 20 rows before and 22 now, 2 rows are reported as joined, including any that the filter
  // below takes out again.
  if (count > m_editorRows) RowsJoinedList(count - m_editorRows);
  // A record saved stopped (or taken back) leaves a list of the other state.
  int removed = 0;
  // With the first button both states are shown and nothing has to leave; a table without useflag
  // cannot be filtered.
  if (!RadioButton1->isChecked() && FDM_Master1.FindField(QStringLiteral("useflag")) != nullptr) {
    const bool shownStopped = RadioButton3->isChecked();
    // Keeps the grid from following the cursor through the whole table.
    FDM_Master1.DisableControls();
    FDM_Master1.First();
    while (!FDM_Master1.Eof()) {
      if (FDM_Master1.FieldByName(QStringLiteral("useflag")).AsBoolean() != shownStopped) {
        // Delete leaves the cursor on the row that followed, so Next is called only in the other
        // branch; calling it here would skip a row.
        FDM_Master1.Delete();
        ++removed;
      } else {
        FDM_Master1.Next();
      }
    }
    FDM_Master1.First();
    FDM_Master1.EnableControls();
  }
  // The new baseline is taken after the removals: with 22 rows and 1 removed it is 21, and the
  // next stored entry again counts as one.
  m_editorRows = FDM_Master1.RecordCount();
  if (removed > 0) RowsLeftList(FDM_Master1, removed);
}

void DirectoryListWindow::SpBtDeleteClick() {
  if (!CheckRight(core::kRightDelete)) return;
  if (ListEmpty()) return;
  // The question comes last, so nobody confirms a delete that is refused or has no rows.
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定删除？")) != plat::ui::Answer::Yes) return;
  StartDeleteRows();
}

void DirectoryListWindow::SpBtCloseClick() { close(); }

void DirectoryListWindow::SpeedButton3Click() {
  QString k = Edit1->text();
  // The text ends up inside a quoted SQL literal, so each apostrophe is doubled: a'b becomes a''b.
  k.replace(QLatin1Char('\''), QStringLiteral("''"));
  if (k.isEmpty()) {
    BaseCondition = QStringLiteral(" 1=1");
  } else {
    const int item = ComboBox1->currentIndex();
    // Without a chosen field the previous condition stays and the query simply runs again.
    if (item >= 0) {
      const QString condition = SearchConditionFor(item, k);
      // A null string is the hook's way to call off the search; an empty but non-null one would be
      // taken as the condition.
      if (condition.isNull()) return;
      BaseCondition = condition;
    }
  }
  NewQuery();
}

void DirectoryListWindow::ComboBox1Change() {
  // The show-all choice needs no search text, so it queries at once; the other choices only move
  // the focus and wait for the text.
  if (ui::ShowAllChosen(ComboBox1)) {
    BaseCondition = QStringLiteral("1=1");
    NewQuery();
    return;
  }
  Edit1->setFocus();
}

void DirectoryListWindow::TreeView1Click() {
  if (TreeView1->currentItem() == nullptr) return;
  // A tree click drops the search condition. The clicked node is not stored here: BuildListFilter
  // reads it from the tree when the list is loaded.
  BaseCondition = QStringLiteral("1=1");
  NewQuery();
}

void DirectoryListWindow::RadioButtonClick() {
  // Changing the state also drops the search; the button itself is read in BuildListFilter.
  BaseCondition = QStringLiteral("1=1");
  NewQuery();
}

void DirectoryListWindow::N8Click() {
  ui::ExportGridToFile(this, cxGrid1,
                       ui::ExportRight{RightCode(core::kRightExport), core::kRightAdvicePathBaseData});
}

void DirectoryListWindow::N1Click() {
  // This right belongs to a fixed module number, not to the window's own m_rightModule, so the
  // same right governs the column setup whichever list is open.
  const QString code = core::RightCode(25, core::kRightAdd);
  if (!core::HasRight(code)) {
    plat::ui::Prompt::Info(core::RightRefusalText(code, core::kRightAdvicePathStaff));
    return;
  }
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_GridCfg"));
  if (!runner) return;
  // A non-zero result means the layout has to be read again; that load also reloads the list, so
  // no separate call is needed.
  if (runner(nullptr, {{QStringLiteral("GridName"), m_gridName}}) != 0) StartLoadGridLayout();
}

void DirectoryListWindow::MenuItem16Click() { TreeView1->expandAll(); }

void DirectoryListWindow::MenuItem17Click() { TreeView1->collapseAll(); }

// ---- delete -----------------------------------------------------------------------------------

void DirectoryListWindow::StartDeleteRows() {
  // The ticked rows, read here: the worker reads no control.
  const QList<DirectoryRow> rows = SelectedRows();
  plat::ui::TMyAnonymousProcedure(this, [this, rows](plat::ui::HandBack& back) {
    DeleteRowsThread(back, rows);
  }).Start();
}

// Deletes on the worker, collecting deleted keys and refusals, then updates the window in separate
// steps: rows out of the grid, overlay off, report shown.
void DirectoryListWindow::DeleteRowsThread(plat::ui::HandBack& back, QList<DirectoryRow> rows) {
  back.Post([this] { SetOverlay(true, core::WaitTextDeleting, 1); });
  QString report;
  QList<int> deleted;
  try {
    // The last ticked row first; each row in its own transaction, so a row
    // that stays does not keep the others.
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
      // An empty reason means the row was deleted. The hook runs on the worker thread and must not
      // read controls.
      const QString reason = DeleteRow(rows[i].id);
      if (reason.isEmpty()) {
        deleted << rows[i].id;
      } else {
        report += QStringLiteral("序号") + QString::number(rows[i].rowNumber) + QStringLiteral("：") +
                  reason + QStringLiteral("\r\n");
      }
    }
  } catch (const std::exception& e) {
    // An exception ends the walk, but rows deleted before it are still taken out of the grid
    // below.
    report += QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！\r\n");
  }
  back.Post([this, deleted] {
    if (!FDM_Master1.Active()) return;
    int removed = 0;
    FDM_Master1.DisableControls();
    for (const int id : std::as_const(deleted)) {
      // Rows are found by key, not by row number, because the list may have been reloaded
      // meanwhile. A key no longer shown is skipped and not counted as removed.
      if (!FDM_Master1.Locate(m_keyColumn, id)) continue;
      FDM_Master1.Delete();
      ++removed;
    }
    FDM_Master1.EnableControls();
    RowsLeftList(FDM_Master1, removed);
  });
  back.Post([this] { SetOverlay(false, QString(), 1); });
  back.Post([this, report] {
    // The report follows the overlay's end, so it is not shown under the waiting display.
    // RowsDeleted is emitted with an empty report as well.
    if (!report.isEmpty()) ui::ShowInfoText(this, report);
    emit RowsDeleted(report);
  });
}

}  // namespace basedata

#include "moc_DirectoryListWindow.cpp"
