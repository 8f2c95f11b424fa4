/*
 * Runs a document list window: a date tree and a search bar choose the condition, a grid shows the
 * rows, and a menu acts on them. FormShow builds the controls and loads the grid layout, and that
 * load then starts the list load. Workers receive copies of what they need and change the widgets
 * and FDM_Master1 only through steps given to HandBack. ListCondition holds the condition of the
 * last requested list, which later decides whether a changed row still belongs there. Operations
 * refresh or remove single rows and read the list again only when a row cannot be patched.
 */
#include "bills/DocumentQueryWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "bills/BillImages.h"
#include "bills/BillStatusBatch.h"
#include "bills/BillValidation.h"
#include "bills/QueryConditions.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/grid/CellFontColor.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FooterBar.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "settings/SettingsValues.h"
#include "shell/FormRegistry.h"
#include "tools/LogRegistration.h"
#include "ui/common/GridExport.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/ListControls.h"
#include "ui/common/MessageSteps.h"
#include "ui/common/OverlaySteps.h"

namespace bills {
using ui::ListToolButton;

namespace {

// The question before 作废, 反作废 and 删除 names what it acts on: the code of
// the one document, or how many are ticked.
QString DocumentsQuestion(const QString& act, const plat::db::MemTable& list, const QString& keyColumn,
                          const QList<SelectedRowKey>& rows) {
  // Several rows are named by their number alone, so the list is not searched for codes.
  if (rows.size() > 1) return QStringLiteral("是否确定%1选中的 %2 张单据？").arg(act).arg(rows.size());
  const int key = list.FieldIndex(keyColumn);
  const int code = list.FieldIndex(QStringLiteral("billcode"));
  // Looks the document up by key through row indexes, which leaves the table's current record
  // where it is. A missing column, a row no longer listed or an empty code falls through to the
  // general question.
  if (rows.size() == 1 && key >= 0 && code >= 0) {
    for (int r = 0; r < list.RecordCount(); ++r) {
      if (list.Value(r, key).toInt() != rows.first().id) continue;
      const QString billCode = list.Value(r, code).toString();
      if (!billCode.isEmpty()) return QStringLiteral("是否确定%1单据【%2】？").arg(act, billCode);
    }
  }
  return act == QLatin1String("删除") ? QStringLiteral("是否确定删除？")
                                      : QStringLiteral("是否确定%1单据？").arg(act);
}

}  // namespace

// The two kinds serve different calls: BillKind goes into the list condition, DocumentKind into
// state operations, the log and attachments. No control is created here, so whatever reads one
// needs FormShow to have run.
DocumentQueryWindow::DocumentQueryWindow(QWidget* owner, int kind, int documentKind)
    : QWidget(owner), BillKind(kind), DocumentKind(documentKind) {
  ListCondition.clear();
  GridLayoutName.clear();
}

DocumentQueryWindow::~DocumentQueryWindow() = default;

void DocumentQueryWindow::BuildControls() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(splitter);

  auto* panel1 = new QWidget(splitter);
  panel1->setObjectName(QStringLiteral("Panel1"));
  auto* left = new QVBoxLayout(panel1);
  left->setContentsMargins(0, 0, 0, 0);
  auto* pages = new QTabWidget(panel1);
  TreeView1 = new QTreeWidget;
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  pages->addTab(TreeView1, QStringLiteral("日期范围"));
  left->addWidget(pages, 1);
  // The first entry becomes the root and the others its children, in order. BuildTreeFilter turns
  // a child's position back into its index in this list, so an added or moved node changes what
  // the filter receives.
  const QStringList& nodes = DateTreeNodes();
  const QList<QIcon> treeImages = TreeImages();
  auto* root = new QTreeWidgetItem(TreeView1, {nodes[0]});
  if (treeImages.size() > 1) root->setIcon(0, treeImages[1]);
  for (int i = 1; i < nodes.size(); ++i) {
    auto* item = new QTreeWidgetItem(root, {nodes[i]});
    if (!treeImages.isEmpty()) item->setIcon(0, treeImages[0]);
  }
  root->setExpanded(true);
  auto* panel9 = new QWidget(panel1);
  panel9->setFixedHeight(30);
  auto* radios = new QHBoxLayout(panel9);
  RadioButton1 = new QRadioButton(QStringLiteral("开单"), panel9);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton2 = new QRadioButton(QStringLiteral("记账"), panel9);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  // The list starts on the a.actdate column; BuildTreeFilter uses a.billdate only while
  // RadioButton1 is checked.
  RadioButton2->setChecked(true);
  radios->addWidget(RadioButton1);
  radios->addWidget(RadioButton2);
  left->addWidget(panel9);
  panel1->setMinimumWidth(160);

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* panel3 = new QWidget(right);
  panel3->setFixedHeight(46);
  auto* bar = new QHBoxLayout(panel3);
  const ui::ListSearchBar search = ui::AddListSearchBar(bar, panel3, SearchItems());
  ComboBox1 = search.choice;
  Edit1 = search.text;
  SpeedButton3 = search.query;
  bar->addStretch(1);
  SpBtDelete = ListToolButton(QStringLiteral("SpBtDelete"), QStringLiteral("删除"), panel3);
  SpeedButton19 = ListToolButton(QStringLiteral("SpeedButton19"), QStringLiteral("打印"), panel3);
  SpBtClose = ListToolButton(QStringLiteral("SpBtClose"), QStringLiteral("退出"), panel3);
  bar->addWidget(SpBtDelete);
  bar->addWidget(SpeedButton19);
  bar->addWidget(SpBtClose);
  rightLayout->addWidget(panel3);

  // Created before the grid because SetUpTickedGrid takes the menu; its entries are added further
  // down.
  AutoResfreshPop1 = new QMenu(this);
  cxGrid1 = new plat::ui::DataGrid(right);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  ui::SetUpTickedGrid(cxGrid1, &FDM_Master1, ListSql().keyColumn, AutoResfreshPop1);
  cxGrid1->SetFontSize(settings::GridDataFontSize);
  cxGrid1->CustomDrawCell = [this](const plat::ui::CellContext& context, plat::ui::CellStyle& style) {
    DrawCell(context, style);
  };
  rightLayout->addWidget(cxGrid1, 1);

  rightLayout->addWidget(AddPagingBar(right, this));
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({160, 1000});

  Refresh1 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
  // Adding the action to the window as well lets F5 work while the popup menu is closed.
  addAction(Refresh1);
  AutoResfreshPop1->addSeparator();
  N1 = AutoResfreshPop1->addAction(QStringLiteral("作废"));
  N2 = AutoResfreshPop1->addAction(QStringLiteral("反作废"));
  AutoResfreshPop1->addSeparator();
  N6 = AutoResfreshPop1->addAction(QStringLiteral("复制单据"));
  N8 = AutoResfreshPop1->addAction(QStringLiteral("修改单据"));
  N7 = AutoResfreshPop1->addAction(QStringLiteral("图文管理"));
  N9 = AutoResfreshPop1->addAction(QStringLiteral("操作日志"));
  AutoResfreshPop1->addSeparator();
  N11 = AutoResfreshPop1->addAction(QStringLiteral("导出打印图片"));
  N13 = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
  AutoResfreshPop1->addSeparator();
  N5 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
  // Commands whose windows belong to parts not present are shown disabled.
  N6->setVisible(CanCopy());
  N7->setEnabled(static_cast<bool>(shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_PicFile1"))));
  N5->setEnabled(static_cast<bool>(shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_GridCfg"))));
  N11->setEnabled(false);
  SpeedButton19->setEnabled(CanPrint());

  // itemClicked comes from the user's clicks only, so the node FormShow selects in code starts no
  // load of its own. Clicking the current node again does run the filter again.
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  // clicked, unlike toggled, is sent only to the button the user presses, so changing the choice
  // gives one load and not two.
  connect(RadioButton1, &QRadioButton::clicked, this, &DocumentQueryWindow::DateColumnClick);
  connect(RadioButton2, &QRadioButton::clicked, this, &DocumentQueryWindow::DateColumnClick);
  ui::ConnectListSearchBar(search, this);
  connect(SpBtDelete, &QToolButton::clicked, this, [this] { StateCommand(2); });
  connect(SpeedButton19, &QToolButton::clicked, this, [this] { PrintCommand(); });
  connect(SpBtClose, &QToolButton::clicked, this, &QWidget::close);
  connect(Refresh1, &QAction::triggered, this, &DocumentQueryWindow::RefreshCommand);
  connect(N1, &QAction::triggered, this, [this] { StateCommand(0); });
  connect(N2, &QAction::triggered, this, [this] { StateCommand(1); });
  connect(N6, &QAction::triggered, this, [this] {
    // An id above zero also shows that the table is open and has a current record, which the
    // billtype read needs.
    if (FocusedId() > 0)
      CopyDocument(FocusedId(), FDM_Master1.FieldByName(QStringLiteral("billtype")).AsInteger());
  });
  connect(N8, &QAction::triggered, this, &DocumentQueryWindow::EditCommand);
  connect(N7, &QAction::triggered, this, &DocumentQueryWindow::AttachmentCommand);
  connect(N9, &QAction::triggered, this, &DocumentQueryWindow::LogCommand);
  connect(N13, &QAction::triggered, this, &DocumentQueryWindow::ExportCommand);
  connect(N5, &QAction::triggered, this, &DocumentQueryWindow::GridConfigCommand);
  connect(cxGrid1->MainView(), &QAbstractItemView::doubleClicked, this, [this] { EditCommand(); });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
}

// Does its work once; showing the window again keeps the list and filters as they are. The
// controls must exist before CustomizeControls and the selections, and the paging and search
// values must be set before the layout load, because the list load that follows reads them.
void DocumentQueryWindow::FormShow() {
  if (m_built) return;
  m_built = true;
  setWindowTitle(Caption());
  GridLayoutName = LayoutName();
  BuildControls();
  CustomizeControls();
  ComboBox1->setCurrentIndex(0);
  // Starts on the first child, so the first load is limited by that node and not by the root.
  TreeView1->setCurrentItem(TreeView1->topLevelItem(0)->child(0));
  CurrentPage = 1;
  PagedMode = 1;
  SearchCondition = QStringLiteral("1=1");
  PageAction = 0;
  GridSetupStep = 0;
  StartGridLayoutLoad();
}

// ---- workers ---------------------------------------------------------------------------------

void DocumentQueryWindow::SetOverlay(bool show, const QString& text, int keepPosition) {
  // Callers pass -1 around a layout load, 0 around a list load and 1 around work on single rows;
  // the show and the hide of one job use the same value.
  ui::ShowWaitOverlayForGrid(this, cxGrid1, show, text, ui::GridAfterHideOf(keepPosition));
}

// Step and name are copied before the worker starts, so a later change of the members does not
// alter a load already under way.
void DocumentQueryWindow::StartGridLayoutLoad() {
  const int step = GridSetupStep;
  const QString name = GridLayoutName;
  plat::ui::TMyAnonymousProcedure(this, [this, step, name](plat::ui::HandBack& back) {
    GridLayoutThread(back, step, name);
  }).Start();
}

// Reads the layout into a table of its own on the worker, then delivers it to a step that rebuilds
// the columns. Steps 0 and 1 both do this and go on to the list; another value would only show and
// hide the overlay.
void DocumentQueryWindow::GridLayoutThread(plat::ui::HandBack& back, int step, const QString& layoutName) {
  back.Post([this] { SetOverlay(true, core::WaitTextGridConfig, -1); });
  try {
    if (step == 0 || step == 1) {
      plat::db::MemTable loaded;
      ui::LoadGridLayout(layoutName, &loaded);
      back.Deliver(std::move(loaded), [this](plat::db::MemTable layout) {
        // The old rows are closed before their columns are replaced; StartLoadList fills the table
        // again afterwards.
        FDM_Master1.Close();
        ui::LayoutBuild build;
        build.totals = true;  // amounts in the settings' format, the layout's footer totals
        build.images.billStatus = BillStatusImages();
        build.images.printStatus = PrintStatusImages();
        // Remembers the settings these columns were built with, so RefreshCommand can tell whether
        // they have to be rebuilt.
        m_columnFormats = ui::CurrentDisplaySettings();
        ui::BuildGridColumns(*cxGrid1, layout, build);
        // The voided-row look reads every row's state, shown or not.
        bool hasState = false;
        for (const plat::ui::GridColumn& column : cxGrid1->Columns()) {
          if (column.field.compare(QLatin1String("billstate"), Qt::CaseInsensitive) == 0) hasState = true;
        }
        // Added only when the layout has no such column, whatever its letter case, so the grid
        // does not get two. Zero width and visible off keep it from the user, while DrawCell and
        // the summary condition can still read the field.
        if (!hasState) {
          plat::ui::GridColumn state;
          state.field = QStringLiteral("billstate");
          state.width = 0;
          state.visible = false;
          cxGrid1->AddColumn(state);
          cxGrid1->ApplyLayout();
        }
        // The totals take the bills the statistics take: a voided one is
        // listed but not added.
        cxGrid1->SetSummaryCondition(QStringLiteral("billstate"), 0, QStringLiteral("合计不含已作废的单据"));
      });
    }
  } catch (const plat::ui::StepDropped&) {
    // Passed on so that the catch-all below does not take a dropped step for a failed layout and
    // carry on.
    throw;
  } catch (...) {
    // The layout load reports its own failures; the list is loaded all the same.
  }
  back.Post([this] { SetOverlay(false, QString(), -1); });
  // Posted after the hide, so that hide cannot take away the overlay the list load puts up. It is
  // reached after a failed layout load too.
  if (step == 0 || step == 1) back.Post([this] { StartLoadList(); });
}

// Gathers all that depends on controls and members before the worker starts, since widgets may be
// read only on the window's thread. The number from BeginLoad marks this request; when a newer one
// exists, LatestLoad turns this one's results away.
void DocumentQueryWindow::StartLoadList() {
  ListCondition = BuildTreeFilter();
  const int generation = BeginLoad();
  const QString condition = ListCondition;
  const bool paged = PagedMode != 0;
  const int page = CurrentPage;
  plat::ui::TMyAnonymousProcedure(this, [this, generation, condition, paged, page](plat::ui::HandBack& back) {
    LoadListThread(back, generation, condition, paged, page);
  }).Start();
}

// Fetches the page without its count, shows it, and counts afterwards only if the page could not
// settle the total. The generation is tested in each step that shows results, because a newer
// request can arrive between any two of them.
void DocumentQueryWindow::LoadListThread(plat::ui::HandBack& back, int generation, QString condition,
                                         bool paged, int page) {
  back.Post([this] { SetOverlay(true, core::WaitTextLoading, 0); });
  plat::db::MemTable rows;
  core::QueryCounts counts;
  try {
    // The page first; a count that its rows do not show follows while the
    // page is already on screen.
    counts = LoadDocumentPage(&rows, ListSql(), condition, paged, page, false);
  } catch (...) {
    // The query logs its own failures; this is anything else that ended it.
    core::WriteCaughtErrorLog(core::kErrorCodeSelect);
    counts = core::QueryCounts();
  }
  // A loaded page with rowCount -1 has an unknown total. With 50 rows a page, a first page of 20
  // is already known to be 20 rows in all, while a full one of 50 still needs counting. A failed
  // load is not counted.
  const bool counting = counts.loaded && counts.rowCount < 0;
  back.Post([this, generation, rows = std::move(rows), counts, counting]() mutable {
    // A newer request has been made meanwhile: its own load shows its rows.
    if (!LatestLoad(generation)) return;
    if (counting) {
      ShowCountingPage(cxGrid1, FDM_Master1, rows);
    } else {
      ShowLoadedPage(cxGrid1, FDM_Master1, rows, counts);
    }
  });
  // Not tied to the generation: a superseded load must still take down the overlay it put up, and
  // ListLoaded is sent for it as well.
  back.Post([this] {
    SetOverlay(false, QString(), 0);
    emit ListLoaded();
  });
  // A count for a list that has already been replaced would be thrown away, so the query is
  // spared.
  if (!counting || !LatestLoad(generation)) return;
  try {
    counts = CountDocuments(ListSql(), condition);
  } catch (...) {
    // The query logs its own failures; this is anything else that ended it.
    core::WriteCaughtErrorLog(core::kErrorCodeSelect);
    counts = core::QueryCounts();
  }
  back.Post([this, generation, counts] {
    // Tested again because the user may have changed the filter while the count was running.
    if (!LatestLoad(generation)) return;
    ShowCountedRows(counts);
    emit ListCounted();
  });
}

QString DocumentQueryWindow::BuildTreeFilter() const {
  const QString column =
      RadioButton1->isChecked() ? QStringLiteral("a.billdate") : QStringLiteral("a.actdate");
  int node = kTreeRoot;
  if (QTreeWidgetItem* item = TreeView1->currentItem()) {
    // The first child has index 0 and gives node 1, matching its place in DateTreeNodes. A
    // top-level item, or no current item, gives the root.
    node = item->parent() == nullptr ? kTreeRoot : item->parent()->indexOfChild(item) + 1;
  }
  // The namespace is needed: inside this class the plain name ListCondition finds the member
  // string, not the function. Today's date is passed in, so node ranges are worked out afresh for
  // each load.
  return bills::ListCondition(SearchCondition, node, column, BillKind, plat::Clock::Now().date());
}

// ---- filters and paging ------------------------------------------------------------------------

void DocumentQueryWindow::TreeView1Click() {
  if (TreeView1->currentItem() == nullptr) return;
  // Choosing a node drops the earlier search, so the node alone limits the list. DateColumnClick
  // comes through here too, so changing the date column also clears it.
  SearchCondition = QStringLiteral("1=1");
  SpBtFirstClick();
}

void DocumentQueryWindow::DateColumnClick() { TreeView1Click(); }

void DocumentQueryWindow::SpeedButton3Click() {
  const QString condition = SearchConditionFor(ComboBox1->currentIndex(), Edit1->text());
  // Null means there is nothing to search for, and the current list and condition stay. An empty
  // string that is not null would pass this test.
  if (condition.isNull()) return;
  SearchCondition = condition;
  SpBtFirstClick();
}

void DocumentQueryWindow::ComboBox1Change() {
  // The choice that shows everything takes effect at once. Any other choice only moves the focus
  // to the text box, and the list stays until a search is run.
  if (ui::ShowAllChosen(ComboBox1)) {
    SearchCondition = QStringLiteral("1=1");
    SpBtFirstClick();
    return;
  }
  Edit1->setFocus();
}

// ---- rows --------------------------------------------------------------------------------------

int DocumentQueryWindow::FocusedId() const {
  // The cast serves the lookups of this const method; no row is changed. A closed or empty table
  // gives 0, which callers treat as no document.
  auto& table = const_cast<plat::db::MemTable&>(FDM_Master1);
  if (!table.Active() || table.RecordCount() == 0) return 0;
  return table.FieldByName(ListSql().keyColumn).AsInteger();
}

QList<SelectedRowKey> DocumentQueryWindow::SelectedRows() const {
  QList<SelectedRowKey> rows;
  for (const ui::TickedRow& row : ui::TickedRows(*cxGrid1)) rows.append({row.rowIndex, row.id});
  return rows;
}

// Tells the user which right is missing, so a caller only has to stop on false.
bool DocumentQueryWindow::CheckRight(const QString& operation, const QString& operationName) const {
  if (core::HasRight(RightCode(operation))) return true;
  plat::ui::Prompt::Info(RightRefusal(RightsWindowName(), operationName));
  return false;
}

// The operation number is the index into both tables below: 0 is 作废, 1 is 反作废 and 2 is 删除. Their
// entries must keep the same order, and BillOperationThread also relies on 2 being the delete.
void DocumentQueryWindow::StateCommand(int operation) {
  static const QString kCodes[] = {QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("05")};
  static const QString kNames[] = {QStringLiteral("作废"), QStringLiteral("反作废"), QStringLiteral("删除")};
  if (operation < 0 || operation > 2) return;
  if (!CheckRight(kCodes[operation], kNames[operation])) return;
  if (!FDM_Master1.Active() || FDM_Master1.RecordCount() == 0) return;
  // Taken once, before the question, so the documents the user confirms are the ones the worker
  // receives even if the ticks change later.
  const QList<SelectedRowKey> rows = SelectedRows();
  const QString question = DocumentsQuestion(kNames[operation], FDM_Master1, ListSql().keyColumn, rows);
  if (plat::ui::Prompt::Question(question) != plat::ui::Answer::Yes) return;
  StateOperation = operation;
  // A copy of the condition behind the current list; the worker tests changed documents against
  // it.
  const QString shown = ListCondition;
  plat::ui::TMyAnonymousProcedure(this, [this, operation, rows, shown](plat::ui::HandBack& back) {
    BillOperationThread(back, operation, rows, shown);
  }).Start();
}

// Applies the operation on the worker and brings the list up to date through the callback,
// document by document. The number of rows that left is added up and reported once at the end,
// followed by the overlay, a reload if one is needed, and the report.
void DocumentQueryWindow::BillOperationThread(plat::ui::HandBack& back, int operation,
                                              QList<SelectedRowKey> rows, QString shown) {
  back.Post([this] { SetOverlay(true, core::WaitTextSaving, 1); });
  QList<SelectedDocument> documents;
  for (const SelectedRowKey& row : rows) documents.append({row.position, row.id});
  QString report;
  int removed = 0;  // rows that left the list
  try {
    report = ApplyBillOperation(DocumentKind, operation, documents, [&](const SelectedDocument& done) {
      if (operation == 2) {
        // Ask brings back the answer of a step that runs against the window's table, so the total
        // is kept on the worker. A row that was no longer listed adds 0.
        removed += back.Ask([this, id = done.id] { return DeleteRowById(id) ? 1 : 0; }, 0);
      } else {
        // A voided or restored document may no longer belong to the node shown (已作废).
        removed += RefreshRow(back, done.id, shown) ? 1 : 0;
      }
    });
  } catch (const std::exception& e) {
    report += QStringLiteral("操作失败：") + QString::fromUtf8(e.what()) + QStringLiteral("！\r\n");
  }
  back.Post([this, removed] { RowsLeftList(FDM_Master1, removed); });
  back.Post([this] { SetOverlay(false, QString(), 1); });
  back.Post([this] { ReloadIfRefreshFailed(); });
  // The signal is sent even when the report is empty, so listeners learn of the end in either
  // case.
  back.Post([this, report] {
    if (!report.isEmpty()) ui::ShowInfoText(this, report);
    emit OperationFinished(report);
  });
}

bool DocumentQueryWindow::DeleteRowById(int id) {
  const QString key = ListSql().keyColumn;
  // The list may have been reloaded since the operation began, so a closed table or a missing row
  // is an ordinary outcome and returns false. Only the row in memory is removed here.
  if (!FDM_Master1.Active() || !FDM_Master1.Locate(key, id)) return false;
  FDM_Master1.Delete();
  return true;
}

// With no condition given the row is never taken out, even if the document would no longer match
// the list.
void DocumentQueryWindow::RefreshRow(plat::ui::HandBack& back, int id) { RefreshRow(back, id, QString()); }

// Reads one document again and copies it over its row. Returns true only when the row was removed
// because the document no longer meets shownCondition; a patched row, a failed read or a row not
// found gives false.
bool DocumentQueryWindow::RefreshRow(plat::ui::HandBack& back, int id, const QString& shownCondition) {
  const DocumentListSql sql = ListSql();
  plat::db::MemTable fresh;
  QString condition = QStringLiteral("a.") + sql.keyColumn + QLatin1Char('=') + QString::number(id);
  // The brackets keep an "or" inside the shown condition from escaping the key test: (x or y) and
  // a.saleid=17 can match that one document only.
  if (!shownCondition.isEmpty())
    condition = QLatin1Char('(') + shownCondition + QStringLiteral(") and ") + condition;
  const core::QueryCounts counts = LoadDocumentPage(&fresh, sql, condition, false, 1);
  // The loaded test matters because a failed query also reports 0 rows; without it, a lost
  // connection would remove the row from the list.
  if (!shownCondition.isEmpty() && counts.loaded && counts.rowCount == 0) {
    // The document left the list's condition: it leaves the list.
    return back.Ask([this, id] { return DeleteRowById(id); }, false);
  }
  back.Deliver(std::move(fresh), [this, key = sql.keyColumn, id](plat::db::MemTable fresh) {
    if (!FDM_Master1.Active() || !fresh.Active() || fresh.RecordCount() == 0) return;
    if (!FDM_Master1.Locate(key, id)) return;
    fresh.First();
    // Checked before Edit, so a row is either copied whole or left untouched until the reload.
    if (WouldCutFraction(fresh)) {
      // A computed column of the page held whole numbers only: the row's
      // cents do not fit it, so the page is read again as a whole.
      m_reloadAfterRefresh = true;
      return;
    }
    FDM_Master1.Edit();
    // Fields are matched by name, not position, and one that the fresh row lacks keeps its value.
    for (int i = 0; i < FDM_Master1.FieldCount(); ++i) {
      plat::db::Field& field = FDM_Master1.Fields(i);
      if (plat::db::Field* source = fresh.FindField(field.FieldName())) field.SetValue(source->Value());
    }
    FDM_Master1.Post();
  });
  return false;
}

void DocumentQueryWindow::StartRefreshRow(int id) { StartRefreshRows({id}); }

// One worker and one overlay serve the whole batch. The reload check waits until the loop is over,
// so several rows that do not fit cause one reload and not one each.
void DocumentQueryWindow::StartRefreshRows(const QList<int>& ids) {
  if (ids.isEmpty()) return;
  plat::ui::TMyAnonymousProcedure(this, [this, ids](plat::ui::HandBack& back) {
    back.Post([this] { SetOverlay(true, core::WaitTextLoading, 1); });
    for (int id : ids) {
      try {
        RefreshRow(back, id);
      } catch (const plat::ui::StepDropped&) {
        throw;  // the program is closing: nothing is left to refresh
      } catch (...) {
        // The other rows are refreshed all the same.
        core::WriteCaughtErrorLog(core::kErrorCodeSelect);
      }
    }
    back.Post([this] { SetOverlay(false, QString(), 1); });
    back.Post([this] { ReloadIfRefreshFailed(); });
  }).Start();
}

// Looks for a field that is whole-numbered in the list but Float in the fresh row, with a
// fraction. If the page held 12 and 30 and the row now has 12.5, the answer is true; 12.0 still
// fits. trunc cuts towards zero, so -3.5 is found as well. Nulls are passed over.
bool DocumentQueryWindow::WouldCutFraction(plat::db::MemTable& fresh) {
  for (int i = 0; i < FDM_Master1.FieldCount(); ++i) {
    const plat::db::FieldKind kind = FDM_Master1.Fields(i).DataType();
    if (kind != plat::db::FieldKind::Integer && kind != plat::db::FieldKind::Int64) continue;
    const plat::db::Field* source = fresh.FindField(FDM_Master1.Fields(i).FieldName());
    if (source == nullptr || source->DataType() != plat::db::FieldKind::Float || source->IsNull()) continue;
    const double value = source->AsFloat();
    if (value != std::trunc(value)) return true;
  }
  return false;
}

void DocumentQueryWindow::ReloadIfRefreshFailed() {
  if (!m_reloadAfterRefresh) return;
  // Cleared before the load starts, so one misfit leads to one reload and later refreshes begin
  // without the mark.
  m_reloadAfterRefresh = false;
  StartLoadList();
}

void DocumentQueryWindow::EditCommand() {
  const int id = FocusedId();
  if (id <= 0) return;
  // Also reached by a double click in the grid; the billtype comes from the same current record as
  // the id.
  OpenDocument(id, FDM_Master1.FieldByName(QStringLiteral("billtype")).AsInteger());
}

void DocumentQueryWindow::ExportCommand() {
  ui::ExportGridToFile(this, cxGrid1,
                       ui::ExportRight{RightCode(QStringLiteral("06")), core::kRightAdvicePathStaff});
}

void DocumentQueryWindow::RefreshCommand() {
  // Formats are put into the columns when they are built, so new display settings need the columns
  // rebuilt. Otherwise reading the rows again is enough. The layout load starts the list load
  // itself, so it is not started here as well.
  if (ui::CurrentDisplaySettings() == m_columnFormats) {
    StartLoadList();
    return;
  }
  GridSetupStep = 1;
  StartGridLayoutLoad();
}

void DocumentQueryWindow::GridConfigCommand() {
  if (!core::HasRight(core::RightCode(25, core::kRightAdd))) {
    plat::ui::Prompt::Info(RightRefusal(QStringLiteral("表格列配置"), QStringLiteral("新增")));
    return;
  }
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_GridCfg"));
  if (!runner) return;
  // A result of 0 leaves the grid as it is; any other rebuilds the columns from the layout and
  // then reloads the rows.
  if (runner(this, {{QStringLiteral("GridName"), GridLayoutName}}) != 0) {
    GridSetupStep = 1;
    StartGridLayoutLoad();
  }
}

void DocumentQueryWindow::LogCommand() {
  const int id = FocusedId();
  if (id <= 0) return;
  tools::ShowBillOperationLog(this, id, DocumentKind);
}

void DocumentQueryWindow::AttachmentCommand() {
  const int id = FocusedId();
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_PicFile1"));
  if (id <= 0 || !runner) return;
  // Document kind 0 is sent as type 1 and any other as 2. The document's own id fills both the
  // master and the detail reference.
  runner(nullptr, {{QStringLiteral("ReferBillType"), DocumentKind == 0 ? 1 : 2},
                   {QStringLiteral("ReferMasterId"), id},
                   {QStringLiteral("ReferDetailId"), id}});
}

// The rules run in order and a later one overrides an earlier: amount and state colours first,
// then the look of voided rows, then grey for zero amounts. Moving them would change which one
// wins.
void DocumentQueryWindow::DrawCell(const plat::ui::CellContext& context, plat::ui::CellStyle& style) const {
  const QString field = context.field.toLower();
  const QString text = context.text;
  if ((field == QLatin1String("t_amt") || field == QLatin1String("by_fp_t_amt") ||
       field == QLatin1String("by_fp_yj_amt")) &&
      text != QLatin1String("0")) {
    plat::ui::ApplyCellFontColor(style, 2, context.value.toString());
  } else if (field == QLatin1String("by_fp_wj_amt") && text != QLatin1String("0")) {
    plat::ui::ApplyCellFontColor(style, 7, context.value.toString());
  } else if (field == QLatin1String("billstate")) {
    plat::ui::ApplyCellFontColor(style, 6, context.value.toString());
  }
  // rowValue may be unset, so it is tested before the call. It reads the state of the whole row,
  // which is why each cell of a voided row is struck out and not just the state cell.
  if (context.rowValue && context.rowValue(QStringLiteral("billstate")).toInt() == 2) {
    style.textColor = plat::ui::VoidGrey();
    style.bold = false;
    style.strikeOut = true;
  }
  // An empty value converts to 0 and is greyed too. strikeOut is left alone, so a zero amount in a
  // voided row turns this grey but stays struck out.
  if (field.contains(QLatin1String("_amt")) && context.value.toDouble() == 0) {
    style.textColor = QColor(0x80, 0x80, 0x80);
    style.bold = false;
  }
}

}  // namespace bills

#include "moc_DocumentQueryWindow.cpp"
