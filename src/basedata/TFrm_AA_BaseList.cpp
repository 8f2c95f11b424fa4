/*
 * Lists the entries of one dictionary at a time, chosen in a tree, and opens the editors or
 * deletes entries. A click on a kind fills the List fields, which name the table, key and filter
 * for loading, editing and deleting alike. Loads and deletes run on workers that take copies of
 * their input and return to the window through synchronised calls. Two flags, changed on the
 * window's side only, keep loads from overlapping and remember that another is wanted.
 */
#include "basedata/TFrm_AA_BaseList.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "basedata/DictionaryItemEditorRegistration.h"
#include "basedata/DictionaryKinds.h"
#include "basedata/TFrm_AA_ChargeaccountEdit1.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RibbonIcon.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "ui/common/GridExport.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LayoutColumns.h"
#include "ui/common/ListLoad.h"
#include "ui/common/MessageSteps.h"
#include "ui/common/OverlaySteps.h"

namespace basedata {
namespace {

using plat::ui::Prompt;

// All four codes belong to module 1, the same module the entry editor checks for its save buttons.
const QString kListAddRight = core::RightCode(1, core::kRightAdd);
const QString kListModifyRight = core::RightCode(1, core::kRightModify);
const QString kDeleteRight = core::RightCode(1, core::kRightDelete);
const QString kExportRight = core::RightCode(1, core::kRightExport);

QToolButton* MakeSpeedButton(QWidget* parent, const QString& name, const QString& caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setIcon(plat::ui::MakeCommandIcon(name, caption, 24));
  button->setIconSize(QSize(24, 24));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setFixedSize(90, 36);
  return button;
}

// Columns made here are read-only, check boxes included: entries are changed through the editor,
// not in the list.
plat::ui::GridColumn Column(const QString& field, const QString& caption, int width,
                            plat::ui::ColumnEditorKind kind = plat::ui::ColumnEditorKind::Text) {
  plat::ui::GridColumn column;
  column.field = field;
  column.caption = caption;
  column.width = width;
  column.kind = kind;
  column.readOnly = true;
  return column;
}

// Returns nothing, so a handler can refuse and leave in a single return statement.
void RefuseWithoutRight(const QString& code) {
  Prompt::Info(core::RightRefusalText(code, core::kRightAdvicePathBaseData));
}

}  // namespace

// The grid layout is looked up under this text; after a change, a layout stored under the old one
// would no longer be found.
const QString TFrm_AA_BaseList::kGridName = QStringLiteral("系统字典主项");

TFrm_AA_BaseList::TFrm_AA_BaseList(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_AA_BaseList"));
  setWindowTitle(QStringLiteral("系统字典"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setModal(true);
  resize(664, 687);
  RefuseCloseWhileBusy = true;

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(60);
  SpBtAdd = MakeSpeedButton(Panel2, QStringLiteral("SpBtAdd"), QStringLiteral("新增"));
  SpBtEdit = MakeSpeedButton(Panel2, QStringLiteral("SpBtEdit"), QStringLiteral("修改"));
  SpBtDelete = MakeSpeedButton(Panel2, QStringLiteral("SpBtDelete"), QStringLiteral("删除"));
  SpBtClose = MakeSpeedButton(Panel2, QStringLiteral("SpBtClose"), QStringLiteral("退出"));
  auto* tools = new QHBoxLayout(Panel2);
  tools->setContentsMargins(4, 12, 4, 12);
  tools->setSpacing(12);
  tools->addWidget(SpBtAdd);
  tools->addWidget(SpBtEdit);
  tools->addWidget(SpBtDelete);
  tools->addStretch();
  tools->addWidget(SpBtClose);

  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setFrameShape(QFrame::NoFrame);
  TreeView1->setIndentation(19);
  TreeView1->setRootIsDecorated(false);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  const QIcon node = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon nodeSelected = style()->standardIcon(QStyle::SP_DirOpenIcon);
  for (const DictionaryKind& kind : DictionaryKinds()) {
    // The caption is more than a label: TreeView1Click reads it back and finds the kind by it, so
    // it must stay exactly as the kind gives it.
    auto* item = new QTreeWidgetItem(TreeView1, QStringList(kind.caption));
    QIcon icon = node;
    // The extra pixmap makes the folder look open while its node is selected. It is added to a
    // copy, so the shared icon keeps its plain form.
    icon.addPixmap(nodeSelected.pixmap(16, 16), QIcon::Selected);
    item->setIcon(0, icon);
  }

  cxGrid1 = new plat::ui::DataGrid(this);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
  // The grid stays bound to this one table; choosing another kind refills the table instead of
  // replacing it.
  cxGrid1->SetDataSet(&FDM_Master1);
  // Deleting works on the ticked rows, while editing works on the grid's current entry.
  cxGrid1->SetCheckBoxSelection(true, true);
  cxGrid1->SetColumnAutoWidth(true);
  BuildColumns();
  plat::ui::ApplyGridStyles(*cxGrid1);
  cxGrid1->SetNoDataText(core::NoDataText);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Panel1"));
  splitter->addWidget(TreeView1);
  splitter->addWidget(cxGrid1);
  splitter->setStretchFactor(1, 1);
  // The two widths add up to the window's starting width of 664. Extra space goes to the grid,
  // which alone has a stretch factor.
  splitter->setSizes({145, 519});

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(Panel2);
  root->addWidget(splitter, 1);

  AutoResfreshPop1 = new QMenu(this);
  AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
  N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  N6->setShortcut(QKeySequence(Qt::Key_F5));
  // F5 works while the focus is in this window or one of its children. For that the action must
  // also be added to the window itself, as an entry of a closed menu would not receive the key.
  N6->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(N6);
  AutoResfreshPop1->addSeparator();
  N2 = AutoResfreshPop1->addAction(QStringLiteral("修改账户初始余额"));
  // Hidden until a kind with an opening balance is chosen; TreeView1Click decides that on each
  // click.
  N2->setVisible(false);
  AutoResfreshPop1->addSeparator();
  N8 = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
  cxGrid1->MainView()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cxGrid1->MainView(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AutoResfreshPop1->popup(cxGrid1->MainView()->mapToGlobal(at)); });

  connect(SpBtAdd, &QToolButton::clicked, this, [this] { SpBtAddClick(); });
  connect(SpBtEdit, &QToolButton::clicked, this, [this] { SpBtEditClick(); });
  connect(SpBtDelete, &QToolButton::clicked, this, [this] { SpBtDeleteClick(); });
  connect(SpBtClose, &QToolButton::clicked, this, [this] { SpBtCloseClick(); });
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  // A double click takes the same path as the edit button, including its check of the right.
  connect(cxGrid1->MainView(), &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
  connect(N6, &QAction::triggered, this, [this] { N6Click(); });
  connect(N2, &QAction::triggered, this, [this] { N2Click(); });
  connect(N8, &QAction::triggered, this, [this] { N8Click(); });
}

TFrm_AA_BaseList::~TFrm_AA_BaseList() = default;

void TFrm_AA_BaseList::BuildColumns() {
  // The operator's or the factory layout; the built-in columns when neither loads.
  plat::db::MemTable layout;
  try {
    ui::LoadGridLayout(kGridName, &layout);
  } catch (const std::exception&) {
    // Drops whatever a failed load may have left, so that no partial layout is read below.
    layout.Close();
  }
  const QVector<ui::LayoutRow> rows = ui::ReadLayoutRows(layout);
  if (!rows.isEmpty()) {
    // A stored layout replaces the built-in columns completely; the two are never mixed.
    ui::BuildGridColumns(*cxGrid1, rows, ui::LayoutBuild());
    return;
  }
  using plat::ui::ColumnEditorKind;
  cxGrid1->ClearColumns();
  cxGrid1->AddColumn(Column(QStringLiteral("name"), QStringLiteral("名称"), 168));
  cxGrid1->AddColumn(Column(QStringLiteral("namecode"), QStringLiteral("助记码"), 120));
  cxGrid1->AddColumn(
      Column(QStringLiteral("defaultflag"), QStringLiteral("默认标志"), 90, ColumnEditorKind::CheckBox));
  cxGrid1->AddColumn(
      Column(QStringLiteral("useflag"), QStringLiteral("停用标志"), 90, ColumnEditorKind::CheckBox));
  cxGrid1->ApplyLayout();
}

void TFrm_AA_BaseList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window gets a show event each time it appears again, such as after being minimised. The
  // first selection and load must happen once only, or the chosen kind would jump back to the
  // first.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_AA_BaseList::FormShow() {
  if (TreeView1->topLevelItemCount() == 0) return;
  TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
  // Setting the current item from code does not raise the click signal, so the handler is called
  // directly to start the first load.
  TreeView1Click();
}

void TFrm_AA_BaseList::TreeView1Click() {
  QTreeWidgetItem* item = TreeView1->currentItem();
  if (item == nullptr) return;
  // The menu entry and the filter are reset before the lookup, so neither carries over from the
  // kind chosen before.
  N2->setVisible(false);
  ListFilter.clear();
  ListKindCaption = item->text(0);
  if (const DictionaryKind* kind = FindDictionaryKind(ListKindCaption)) {
    ListKeyField = kind->keyField;
    ListItemLabel = kind->itemLabel;
    ListTableName = kind->tableName;
    ListFilter = kind->filter;
    N2->setVisible(kind->hasOpeningBalance);
  }
  // The grid's key must be that of the table about to be loaded, because deleting later reads the
  // record ids from the grid and uses them as values of this key.
  cxGrid1->SetKeyFieldNames(ListKeyField);
  ListNameField = QStringLiteral("name");
  StartLoadList();
}

void TFrm_AA_BaseList::StartLoadList() {
  if (ListTableName.isEmpty()) return;
  // One load runs at a time, since all of them fill the same table. Clicking three kinds during a
  // load only sets the mark, and a single further load follows, for the kind selected last.
  if (m_loading) {
    m_reloadPending = true;
    return;
  }
  m_loading = true;
  m_reloadPending = false;
  // The names are copied for the worker because the List fields may change with the next click
  // while it runs. This copy is not written again until LoadFinished has cleared m_loading.
  m_load = {ListTableName, ListKeyField, ListFilter};
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_BaseList::LoadListThread).Start();
}

void TFrm_AA_BaseList::LoadListThread(plat::ui::HandBack& back) {
  const LoadRequest request = m_load;
  // The shared load body runs the query given here and afterwards selects the first row, as the
  // rows of another kind have no position worth keeping.
  ui::RunListLoadBody(
      back, this, cxGrid1,
      [this, request](plat::ui::HandBack&) {
        core::OpenQueryToMemTable(&FDM_Master1, request.table, QStringLiteral("*"),
                                  DictionaryListOrder(request.keyField), request.keyField, request.filter);
      },
      core::WaitTextLoading, plat::ui::GridAfterHide::SelectFirstRow);
  // The end of the load is reported on the window's thread. The two load flags are therefore read
  // and written there alone and need no lock.
  plat::ui::TMySyncProcedure(this, &TFrm_AA_BaseList::LoadFinished).Sync();
}

void TFrm_AA_BaseList::LoadFinished() {
  // Must be cleared before the restart below; otherwise StartLoadList would see a load still
  // running and merely mark another one as pending.
  m_loading = false;
  // A kind chosen (or 刷新) while the load ran: load what is selected now.
  if (m_reloadPending) StartLoadList();
}

// Passes the chosen kind on to the editor. Mode 0 adds an entry, mode 1 edits the grid's current
// one.
void TFrm_AA_BaseList::OpenItemEditor(int editMode) {
  DictionaryEditorOpening opening;
  opening.owner = this;
  opening.listView = cxGrid1;
  opening.editMode = editMode;
  opening.tableName = ListTableName;
  opening.nameField = ListNameField;
  opening.keyField = ListKeyField;
  opening.fieldLabel = ListItemLabel;
  opening.kindCaption = ListKindCaption;
  OpenDictionaryItemEditor(opening);
}

void TFrm_AA_BaseList::SpBtAddClick() {
  if (!core::HasRight(kListAddRight)) return RefuseWithoutRight(kListAddRight);
  if (ListTableName.isEmpty()) return;
  OpenItemEditor(0);
}

void TFrm_AA_BaseList::SpBtEditClick() {
  if (!core::HasRight(kListModifyRight)) return RefuseWithoutRight(kListModifyRight);
  // With a closed or empty list there is no current entry to edit, so nothing opens.
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  OpenItemEditor(1);
}

void TFrm_AA_BaseList::N2Click() {
  // The opening balance is tied to being an administrator, not to one of the module's right codes.
  if (!core::IsAdministrator()) {
    Prompt::Info(core::AdministratorRefusalText());
    return;
  }
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  auto* editor = new TFrm_AA_ChargeaccountEdit1(this);
  editor->EditMode = 1;
  editor->ListView = cxGrid1;
  plat::ui::RunModal(editor);
  // RunModal returns once the editor is closed. The editor is released afterwards and must not be
  // used past this point.
  plat::ui::ReleaseWindow(editor);
}

void TFrm_AA_BaseList::N8Click() {
  ui::ExportGridToFile(this, cxGrid1, ui::ExportRight{kExportRight, core::kRightAdvicePathBaseData});
}

void TFrm_AA_BaseList::SpBtDeleteClick() {
  if (!core::HasRight(kDeleteRight)) return RefuseWithoutRight(kDeleteRight);
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  // Any answer but Yes, closing the question included, leaves the rows alone.
  if (Prompt::Question(QStringLiteral("是否确定删除？")) != plat::ui::Answer::Yes) return;
  StartDeleteRows();
}

void TFrm_AA_BaseList::StartDeleteRows() {
  // The ticked rows as the operator sees them, read before the worker starts.
  m_deleteTable = ListTableName;
  // The key field is kept together with the ids read below. RemoveDeletedRows uses this copy, so
  // the ids are looked up under the key they came from.
  m_deleteKeyField = ListKeyField;
  m_deleteTargets.clear();
  const plat::ui::DataControllerFacade& controller = cxGrid1->DataController();
  for (int i = 0; i < controller.GetSelectedCount(); ++i) {
    const QVariant id = controller.GetRecordId(controller.SelectedRecordIndex(i));
    if (id.isNull()) continue;
    // The row index counts from 0, and adding 1 gives the number as the operator counts it: a
    // ticked third row has index 2 and is passed on as 3. Rows without an id were skipped above,
    // since there would be nothing to delete by.
    m_deleteTargets << DictionaryDeleteTarget{controller.GetSelectedRowIndex(i) + 1, id.toInt()};
  }
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_BaseList::DeleteRowsThread).Start();
}

void TFrm_AA_BaseList::DeleteRowsThread() {
  using plat::ui::TMySyncProcedure;
  // The worker takes its own copies first and does not go back to the members for the deletion.
  const QString table = m_deleteTable;
  const QString keyField = m_deleteKeyField;
  const QList<DictionaryDeleteTarget> targets = m_deleteTargets;
  // Waiting for this call means the overlay is up before the first row is deleted.
  TMySyncProcedure<bool, QString, int>(this, &TFrm_AA_BaseList::ShowWaitOverlayForGrid, true,
                                       core::WaitTextDeleting, 1)
      .Sync();
  const DictionaryDeleteOutcome outcome = DeleteDictionaryRows(table, keyField, targets);
  try {
    // Only ids reported as deleted leave the list, so rows that could not be deleted stay visible.
    TMySyncProcedure<QList<int>>(this, &TFrm_AA_BaseList::RemoveDeletedRows, outcome.deletedIds).Sync();
  } catch (...) {
    // The rows are deleted; a list that could not drop them shows them until the next refresh.
  }
  // Reached even when updating the list threw, because the exception is caught above; without that
  // the overlay would stay over the grid.
  TMySyncProcedure<bool, QString, int>(this, &TFrm_AA_BaseList::ShowWaitOverlayForGrid, false, QString(), 1)
      .Sync();
  // The report comes last, when the overlay is gone, and an empty report shows no message.
  if (!outcome.report.isEmpty())
    TMySyncProcedure<QString>(this, &TFrm_AA_BaseList::ShowDeleteReport, outcome.report).Sync();
}

void TFrm_AA_BaseList::RemoveDeletedRows(QList<int> ids) {
  if (!FDM_Master1.Active() || ids.isEmpty()) return;
  // Keeps the grid from following every search and deletion in the loop. Each way out has to
  // enable the controls again, which is why the handler does so before it rethrows.
  FDM_Master1.DisableControls();
  try {
    for (int id : ids) {
      // A row that is no longer listed stays as it is until the next refresh.
      if (FDM_Master1.Locate(m_deleteKeyField, id, true)) FDM_Master1.Delete();
    }
  } catch (...) {
    FDM_Master1.EnableControls();
    throw;
  }
  FDM_Master1.EnableControls();
}

// Called through the synchronised procedures of the delete worker, since widgets may be touched on
// the window's thread only. The number selects what happens to the grid's position after hiding.
void TFrm_AA_BaseList::ShowWaitOverlayForGrid(bool show, QString text, int keepPosition) {
  ui::ShowWaitOverlayForGrid(this, cxGrid1, show, text, ui::GridAfterHideOf(keepPosition));
}

void TFrm_AA_BaseList::ShowDeleteReport(QString report) { ui::ShowInfoText(this, report); }

void TFrm_AA_BaseList::FormClose() { FDM_Master1.Close(); }

// Qt sends Esc and the title bar's close button of a visible dialog through reject, so the check
// here covers those ways out as well.
void TFrm_AA_BaseList::reject() {
  // Esc and 退出 while a worker runs: the window stays until it has ended.
  if (!CloseAllowed()) return;
  // The table is closed only after closing has been allowed, so a running worker never loses the
  // table it fills.
  FormClose();
  QDialog::reject();
}

}  // namespace basedata

#include "moc_TFrm_AA_BaseList.cpp"
