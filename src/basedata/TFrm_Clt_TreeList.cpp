/*
 * Shows one category table as a tree, for maintenance or for picking a node. RunCategoryTree sets
 * the mode, table and key names before running the window, because the first showEvent starts the
 * load from them. StartLoadList passes the gate and hands LoadListThread to a worker, which fills
 * FDM_Master1 and then has BuildTree turn the rows into items on the GUI thread. Add and edit go
 * through OpenEditor and reload after a save, while the delete commands change the tree in place.
 * In picker mode TreeView1DblClick sets Picked and closes, and RunCategoryTree reads the selection
 * before it releases the window.
 */
#include "basedata/TFrm_Clt_TreeList.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "basedata/CategoryNodeWriter.h"
#include "basedata/CategoryTableChanges.h"
#include "basedata/TFrm_Clt_TreeEdit1.h"
#include "core/DeleteWithReferenceCheck.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace basedata {
namespace {

// The parent owns the button and also supplies the style its icon is drawn from. Every button gets
// the same fixed size, which the panel sizes in the constructor are laid out around.
QToolButton* MakeTreeSpeedButton(QWidget* parent, const char* name, const QString& text,
                                 QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(text);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setIconSize(QSize(24, 24));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setFixedSize(100, 36);
  return button;
}

// A null item, such as the parent of a top-level item, passes through the cast as null, so callers
// can ask for a parent's record without testing for one first. An item of another class also
// answers null.
const TCategoryNodeData* NodeOf(const QTreeWidgetItem* item) {
  const auto* node = dynamic_cast<const CategoryNodeItem*>(item);
  return node != nullptr ? &node->Data : nullptr;
}

}  // namespace

TFrm_Clt_TreeList::TFrm_Clt_TreeList(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_TreeList"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  // Closing waits for the load under way.
  RefuseCloseWhileBusy = true;
  setMinimumSize(470, 500);
  resize(664, 687);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // The height fits the buttons exactly: 60 less the toolbar margins of 12 above and 12 below
  // leaves their 36.
  Panel1->setFixedHeight(60);
  SpBtAdd1 =
      MakeTreeSpeedButton(Panel1, "SpBtAdd1", QStringLiteral("新增同级"), QStyle::SP_FileDialogNewFolder);
  SpBtAdd2 =
      MakeTreeSpeedButton(Panel1, "SpBtAdd2", QStringLiteral("新增下级"), QStyle::SP_FileDialogNewFolder);
  SpBtEdit =
      MakeTreeSpeedButton(Panel1, "SpBtEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
  SpBtDelete = MakeTreeSpeedButton(Panel1, "SpBtDelete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  // The right margin of 8 leaves 208 of the 216, enough for two buttons of 100 with a gap between
  // them.
  Panel2->setFixedWidth(216);
  SpeedButton1 =
      MakeTreeSpeedButton(Panel2, "SpeedButton1", QStringLiteral("开始更新"), QStyle::SP_DialogApplyButton);
  // Hidden until SetPickerButtons shows it, so a window opened for maintenance needs no extra
  // call.
  SpeedButton1->setVisible(false);
  SpBtClose = MakeTreeSpeedButton(Panel2, "SpBtClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
  auto* right = new QHBoxLayout(Panel2);
  right->setContentsMargins(0, 0, 8, 0);
  // The stretch comes first and keeps 退出 at the right edge whether or not SpeedButton1 is visible.
  right->addStretch();
  right->addWidget(SpeedButton1);
  right->addWidget(SpBtClose);
  auto* toolbar = new QHBoxLayout(Panel1);
  toolbar->setContentsMargins(4, 12, 0, 12);
  toolbar->setSpacing(2);
  for (QToolButton* b : {SpBtAdd1, SpBtAdd2, SpBtEdit, SpBtDelete}) toolbar->addWidget(b);
  toolbar->addStretch();
  toolbar->addWidget(Panel2);

  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setFrameShape(QFrame::NoFrame);
  TreeView1->setIndentation(19);
  TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setToolTip(QStringLiteral("单击右键操作"));
  TreeView1->setUniformRowHeights(true);
  // A double-click confirms a node in picker mode, so it must not also fold or unfold the branch.
  TreeView1->setExpandsOnDoubleClick(false);

  AutoResfreshPop1 = new QMenu(this);
  AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
  N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  N6->setObjectName(QStringLiteral("N6"));
  N6->setShortcut(QKeySequence(Qt::Key_F5));
  // The action is added to the window as well, because a shortcut held only by a context menu does
  // not fire while that menu is closed.
  addAction(N6);
  N4 = AutoResfreshPop1->addAction(QStringLiteral("全部删除"));
  N4->setObjectName(QStringLiteral("N4"));
  AutoResfreshPop1->addSeparator()->setObjectName(QStringLiteral("N5"));
  N8 = AutoResfreshPop1->addAction(QStringLiteral("展开全部"));
  N8->setObjectName(QStringLiteral("N8"));
  N9 = AutoResfreshPop1->addAction(QStringLiteral("只显示第一级"));
  N9->setObjectName(QStringLiteral("N9"));
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal of a scroll area gives the position in viewport coordinates, so the viewport does
  // the mapping; mapping through TreeView1 itself would shift the menu by any frame or header.
  connect(TreeView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AutoResfreshPop1->popup(TreeView1->viewport()->mapToGlobal(at)); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(TreeView1, 1);

  connect(N6, &QAction::triggered, this, &TFrm_Clt_TreeList::StartLoadList);
  connect(N4, &QAction::triggered, this, &TFrm_Clt_TreeList::N4Click);
  connect(N8, &QAction::triggered, TreeView1, &QTreeView::expandAll);
  connect(N9, &QAction::triggered, TreeView1, &QTreeView::collapseAll);
  connect(SpBtAdd1, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd1Click);
  connect(SpBtAdd2, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd2Click);
  connect(SpBtEdit, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtEditClick);
  connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtDeleteClick);
  connect(SpBtClose, &QToolButton::clicked, this, &QDialog::close);
  // The button and the double-click below share one handler, so both ways of confirming apply the
  // same checks.
  connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_TreeList::TreeView1DblClick);
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
}

// Call it before the window is shown. Refresh, expand and collapse stay in the menu, as they
// change no data.
void TFrm_Clt_TreeList::SetPickerButtons() {
  for (QToolButton* b : {SpBtAdd1, SpBtAdd2, SpBtEdit, SpBtDelete}) b->setVisible(false);
  N4->setVisible(false);
  SpeedButton1->setVisible(true);
}

void TFrm_Clt_TreeList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events can come again, for instance when a minimised window is restored; only the first
  // one loads, and later reloads come from F5 or a saved edit.
  if (m_shown) return;
  m_shown = true;
  StartLoadList();
}

// With extended selection the current item can be unselected, for example after a Ctrl+click on
// it. It is therefore used only while selected; otherwise the first selected item stands in, and
// an empty selection gives nullptr.
QTreeWidgetItem* TFrm_Clt_TreeList::SelectedItem() const {
  QTreeWidgetItem* item = TreeView1->currentItem();
  if (item != nullptr && item->isSelected()) return item;
  const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

// The pointer leads into the tree item's own data, so it must not be kept past a rebuild or the
// deletion of that item.
const TCategoryNodeData* TFrm_Clt_TreeList::SelectedNode() const { return NodeOf(SelectedItem()); }

// ---- load -----------------------------------------------------------------------------

void TFrm_Clt_TreeList::StartLoadList() {
  // A request made while a load is running is dropped, not queued. This also keeps two workers
  // from filling FDM_Master1 at once.
  if (!m_gate.TryBegin()) return;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_TreeList::LoadListThread).Start();
}

void TFrm_Clt_TreeList::LoadListThread(plat::ui::HandBack& back) {
  // Ends the gate on every way out, including the early return and an exception; a gate left
  // running would block all later loads.
  struct EndGate {
    plat::ui::RefreshGate& gate;
    ~EndGate() { gate.End(); }
  } end{m_gate};
  // One step before the query (the window's inputs, the overlay) and one after
  // it (the tree, the overlay taken down): each hand-over waits for the GUI thread.
  const QStringList inputs = back.Ask(
      [this] {
        // Runs on the GUI thread, so the worker gets its own copies of the names and does not read
        // the window's members during the query.
        plat::ui::ShowWaitOverlay(this, true, core::WaitTextLoading);
        return QStringList{TableName, KeyFieldName};
      },
      QStringList{QString(), QString()});
  // The fallback given to Ask also has two entries, so both indexes are valid even when the step
  // did not run.
  const QString table = inputs[0];
  const QString key = inputs[1];
  if (table.isEmpty()) return;  // the window was closed meanwhile
  try {
    core::OpenQueryToMemTable(&FDM_Master1, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), key,
                              QString());
  } catch (...) {
    // The query has logged its failure; the tree is built from what was loaded.
  }
  // Reached after a failed query too, since the overlay put up in the first step has to come down
  // either way. The inner catch serves the same end: an error in BuildTree must not skip the call
  // that hides the overlay.
  back.Post([this] {
    try {
      BuildTree();
    } catch (...) {
      // The nodes made so far stay.
    }
    plat::ui::ShowWaitOverlay(this, false, QString());
  });
}

void TFrm_Clt_TreeList::BuildTree() {
  // The last argument is true in picker mode only and asks for the extra root.
  BuildCategoryTree(TreeView1, FDM_Master1, KeyFieldName, OpenMode != 0);
}

// ---- commands ---------------------------------------------------------------------------

bool TFrm_Clt_TreeList::Allowed(const QString& code) const {
  // The table is tested first, so a right is looked up only for aa_companytype; for other tables
  // the command goes ahead without one.
  if (TableName != QLatin1String("aa_companytype") || core::HasRight(code)) return true;
  plat::ui::Prompt::Info(core::RightRefusalText(code, core::kRightAdvicePathStaff));
  return false;
}

// Callers pass edit mode 0 for a sibling, 1 for a child and 2 for a change, with parentId -1 when
// there is no parent node. The record in `edited` is read only before the dialog runs and is null
// for both kinds of adding.
void TFrm_Clt_TreeList::OpenEditor(int editMode, int parentId, const TCategoryNodeData* edited) {
  auto* editor = new TFrm_Clt_TreeEdit1(this);
  editor->EditMode = editMode;
  editor->ParentId = parentId;
  editor->TableName = TableName;
  editor->KeyFieldName = KeyFieldName;
  if (edited != nullptr) {
    editor->NodeId = edited->key;
    editor->Edit1->setText(edited->name);
    editor->Edit2->setText(edited->tablecode);
    editor->BitBtn1->setVisible(false);
  }
  plat::ui::RunModal(editor);
  // Saved has to be read before the editor is deleted.
  const bool saved = editor->Saved;
  delete editor;
  // Reloading the whole table, instead of patching one item, puts the new or changed node at its
  // place in the tablecode order.
  if (saved) StartLoadList();
}

void TFrm_Clt_TreeList::SpBtAdd1Click() {
  if (!Allowed(core::RightCode(4, core::kRightAdd))) return;
  QTreeWidgetItem* item = SelectedItem();
  // A sibling shares the selected node's parent. If node 12 is selected under node 5, the editor
  // gets parent 5; for a top-level node, or with nothing selected, it gets -1.
  const TCategoryNodeData* parent = item != nullptr ? NodeOf(item->parent()) : nullptr;
  OpenEditor(0, parent != nullptr ? parent->key : -1, nullptr);
}

void TFrm_Clt_TreeList::SpBtAdd2Click() {
  if (!Allowed(core::RightCode(4, core::kRightAdd))) return;
  const TCategoryNodeData* node = SelectedNode();
  // Here the selected node itself becomes the parent: with node 12 selected the editor gets 12.
  // Without a selection it gets -1, the same value as for a sibling of a top-level node.
  OpenEditor(1, node != nullptr ? node->key : -1, nullptr);
}

void TFrm_Clt_TreeList::SpBtEditClick() {
  if (!Allowed(core::RightCode(4, core::kRightModify))) return;
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr) return;
  const TCategoryNodeData* parent = NodeOf(item->parent());
  // Copied so that the values handed to the editor do not depend on the tree item. The dereference
  // relies on selectable items being CategoryNodeItem objects, as NodeOf answers null for others.
  const TCategoryNodeData edited = *NodeOf(item);
  OpenEditor(2, parent != nullptr ? parent->key : -1, &edited);
}

void TFrm_Clt_TreeList::SpBtDeleteClick() {
  if (!Allowed(core::RightCode(4, core::kRightDelete))) return;
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr) return;
  const int key = NodeOf(item)->key;
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定删除数据？")) != plat::ui::Answer::Yes) return;
  // Only leaves can be deleted, so a branch has to be removed from the bottom up. The test uses
  // the children shown in the tree and comes after the confirmation.
  if (item->childCount() > 0) {
    plat::ui::Prompt::Info(kCategoryHasChildren);
    return;
  }
  // An empty answer means the row was deleted; any other text is the reason shown to the user, and
  // the item then stays.
  const QString result = DeleteCategoryNode(TableName, KeyFieldName, key);
  if (!result.isEmpty()) {
    plat::ui::Prompt::Info(result);
    return;
  }
  // Deleting a QTreeWidgetItem also takes it out of its tree, so no reload is needed.
  delete item;
}

void TFrm_Clt_TreeList::N4Click() {
  if (!Allowed(core::RightCode(4, core::kRightDelete))) return;
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定删除所有数据？")) != plat::ui::Answer::Yes) return;
  const QString result = core::DeleteWithReferenceCheck(TableName, QString());
  if (!result.isEmpty()) {
    plat::ui::Prompt::Info(result);
    return;
  }
  // Noted only after the delete succeeded; a refused one has returned above, leaving both the tree
  // and the change notes alone.
  CategoryTableChanges::NoteChanged(TableName);
  TreeView1->clear();
}

void TFrm_Clt_TreeList::TreeView1DblClick() {
  // In maintenance mode a double-click does nothing.
  if (OpenMode == 0) return;
  if (SelectedNode() == nullptr) {
    plat::ui::Prompt::Info(QStringLiteral("请先选择类别！"));
    return;
  }
  // Only the confirmation is recorded here. The node itself is read from the selection once the
  // window has closed, so the selection must stay as it is until then.
  Picked = 1;
  close();
}

CategoryPick RunCategoryTree(QWidget* owner, int openMode, const QString& tableName,
                             const QString& keyFieldName, const QString& caption) {
  auto* window = new TFrm_Clt_TreeList(owner);
  window->OpenMode = openMode;
  window->KeyFieldName = keyFieldName;
  window->TableName = tableName;
  window->setWindowTitle(caption);
  if (openMode != 0) window->SetPickerButtons();
  plat::ui::RunModal(window);
  CategoryPick pick;
  // Closing without confirming leaves Picked at 0, and the caller gets the default pick with
  // picked 0 even if a node was selected.
  if (window->Picked != 0) {
    if (const TCategoryNodeData* node = window->SelectedNode()) {
      pick.picked = 1;
      pick.key = node->key;
      pick.name = node->name;
    }
  }
  // Comes last because `node` points into the window's tree; key and name have been copied into
  // `pick` by now.
  plat::ui::ReleaseWindow(window);
  return pick;
}

}  // namespace basedata

#include "moc_TFrm_Clt_TreeList.cpp"
