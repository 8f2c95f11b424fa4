/*
 * Shows the rows of aa_department in a grid and runs the commands on them. The first show starts a
 * load: StartLoadList takes m_gate and a worker runs LoadListThread, which calls QueryList through
 * RunListLoadBody. QueryList fills FDM_Master1, the table the grid is bound to, and until the
 * columns exist it also hands the saved layout to BuildColumns. The add, edit and delete commands
 * check the operator's right first, then act. The editor gets the grid itself as its OwnerView, so
 * list and editor work on the same rows.
 */
#include "basedata/TFrm_Clt_DepartmentList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "basedata/TFrm_Clt_DepartmentEdit1.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/Synchronize.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "ui/common/GridExport.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LayoutColumns.h"
#include "ui/common/ListLoad.h"

namespace basedata {

const QString TFrm_Clt_DepartmentList::GridName = QStringLiteral("部门目录主项");

namespace {

// The four codes share the first number, 2, and differ only in the right that follows it.
const QString kRightAdd = core::RightCode(2, core::kRightAdd);
const QString kRightModify = core::RightCode(2, core::kRightModify);
const QString kRightDelete = core::RightCode(2, core::kRightDelete);
const QString kRightExport = core::RightCode(2, core::kRightExport);

// The button belongs to parent, which also supplies the style its icon comes from. The fixed size
// fits the panels built in the constructor: Panel2 is 60 high less margins of 12 and 12, which
// leaves 36, and Panel3 is 100 wide less 2 and 8, which leaves 90. Change these numbers together.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& text,
                             QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(text);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setIconSize(QSize(24, 24));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setFixedSize(90, 36);
  return button;
}

// A right check before a command; the refusal names the base-data menu path.
bool Allowed(const QString& code) {
  if (core::HasRight(code)) return true;
  plat::ui::Prompt::Info(core::RightRefusalText(code, core::kRightAdvicePathBaseData));
  return false;
}

// The columns of the list when no layout row can be read.
QVector<ui::LayoutRow> DefaultLayout() {
  // Field names are plain ASCII, so QLatin1String is enough for them; the captions are Chinese and
  // have to be decoded as UTF-8. The caption is stored twice, as the shown and as the system
  // caption.
  const auto row = [](const char* field, const char* caption, int width, int kind) {
    ui::LayoutRow r;
    r.field = QLatin1String(field);
    r.caption = QString::fromUtf8(caption);
    r.systemCaption = r.caption;
    r.width = width;
    r.editorKind = kind;
    return r;
  };
  return {row("name", "名称", 150, 0),        row("namecode", "助记码", 80, 0),
          row("controller", "负责人", 80, 0), row("billmark", "单据代号", 80, 0),
          row("remark", "备注", 160, 0),      row("useflag", "停用标志", 80, 2)};
}

}  // namespace

TFrm_Clt_DepartmentList::TFrm_Clt_DepartmentList(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_DepartmentList"));
  // Closing waits for the load or deletion under way.
  RefuseCloseWhileBusy = true;
  setWindowTitle(QStringLiteral("部门目录"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  resize(664, 687);
  // The minimum width wins over the 664 asked for above, so the window starts at 835 x 687 until
  // FormShow sizes it to the screen.
  setMinimumSize(835, 500);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(60);
  SpBtAdd = MakeSpeedButton(Panel2, "SpBtAdd", QStringLiteral("新增"), QStyle::SP_FileDialogNewFolder);
  SpBtEdit = MakeSpeedButton(Panel2, "SpBtEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
  SpBtDelete = MakeSpeedButton(Panel2, "SpBtDelete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
  Panel3 = new QFrame(Panel2);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFixedWidth(100);
  SpBtClose = MakeSpeedButton(Panel3, "SpBtClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
  auto* closeLayout = new QHBoxLayout(Panel3);
  closeLayout->setContentsMargins(2, 0, 8, 0);
  closeLayout->addWidget(SpBtClose);

  auto* toolbar = new QHBoxLayout(Panel2);
  toolbar->setContentsMargins(4, 12, 0, 12);
  toolbar->setSpacing(12);
  toolbar->addWidget(SpBtAdd);
  toolbar->addWidget(SpBtEdit);
  toolbar->addWidget(SpBtDelete);
  toolbar->addStretch();
  toolbar->addWidget(Panel3);

  cxGrid1 = new plat::ui::DataGrid(Panel1);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  cxGrid1->SetDataSet(&FDM_Master1);
  cxGrid1->SetKeyFieldNames(QStringLiteral("departmentid"));
  cxGrid1->SetCheckBoxSelection(true, true);
  cxGrid1->SetColumnAutoWidth(true);
  plat::ui::ApplyGridStyles(*cxGrid1);
  cxGrid1->SetNoDataText(core::NoDataText);

  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  panelLayout->addWidget(Panel2);
  panelLayout->addWidget(cxGrid1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1);

  AutoResfreshPop1 = new QMenu(this);
  AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
  N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  N6->setObjectName(QStringLiteral("N6"));
  N6->setShortcut(QKeySequence(Qt::Key_F5));
  N6->setShortcutContext(Qt::WindowShortcut);
  // Adding the action to the window as well lets F5 work while the popup menu is closed.
  addAction(N6);
  AutoResfreshPop1->addSeparator()->setObjectName(QStringLiteral("N5"));
  N8 = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
  N8->setObjectName(QStringLiteral("N8"));
  cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cxGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AutoResfreshPop1->popup(cxGrid1->mapToGlobal(at)); });

  connect(SpBtAdd, &QToolButton::clicked, this, &TFrm_Clt_DepartmentList::SpBtAddClick);
  connect(SpBtEdit, &QToolButton::clicked, this, &TFrm_Clt_DepartmentList::SpBtEditClick);
  connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_Clt_DepartmentList::SpBtDeleteClick);
  connect(SpBtClose, &QToolButton::clicked, this, &QDialog::close);
  connect(N6, &QAction::triggered, this, &TFrm_Clt_DepartmentList::N6Click);
  connect(N8, &QAction::triggered, this, &TFrm_Clt_DepartmentList::N8Click);
  // A double click takes the same path as the edit button, including its right check and its check
  // for an empty list.
  connect(cxGrid1->MainView(), &QAbstractItemView::doubleClicked, this,
          &TFrm_Clt_DepartmentList::SpBtEditClick);
}

// FDM_Master1 is a member and is destroyed before the QWidget base deletes the child widgets.
// Without this line the grid would outlive the table it is bound to.
TFrm_Clt_DepartmentList::~TFrm_Clt_DepartmentList() { cxGrid1->SetDataSet(nullptr); }

void TFrm_Clt_DepartmentList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events can come again, for instance after the window was hidden, so m_shown limits the
  // load and the sizing to the first one.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

// The load starts before the screen is looked up, so a missing screen skips only the sizing. The
// division comes first and rounds down: a width of 1366 gives 341 * 3 = 1023. On a small screen
// the minimum size set in the constructor still holds.
void TFrm_Clt_DepartmentList::FormShow() {
  StartLoadList();
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  resize(area.width() / 4 * 3, area.height() / 4 * 3);
}

void TFrm_Clt_DepartmentList::reject() {
  // A deletion stopped half-way would leave the list out of step with the table.
  if (CloseAllowed()) QDialog::reject();
}

// ---- load -----------------------------------------------------------------------------

void TFrm_Clt_DepartmentList::StartLoadList() {
  // A refused start is dropped, not queued, so F5 pressed during a load has no later effect. Once
  // the gate is taken, the worker has to release it, which LoadListThread does.
  if (!m_gate.TryBegin()) return;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_DepartmentList::LoadListThread).Start();
}

void TFrm_Clt_DepartmentList::LoadListThread(plat::ui::HandBack& back) {
  // The destructor ends the gate on every way out of the function, an exception included. If it
  // stayed taken, every later load would be turned away and Busy() would remain true.
  struct EndGate {
    plat::ui::RefreshGate& gate;
    ~EndGate() { gate.End(); }
  } end{m_gate};
  ui::RunListLoadBody(
      back, this, cxGrid1, [this](plat::ui::HandBack& b) { QueryList(b); }, core::WaitTextLoading,
      plat::ui::GridAfterHide::SelectFirstRow);
}

// Runs on the worker. Building columns touches widgets, which Qt allows only on the GUI thread, so
// the layout table is moved into Deliver and m_layout is touched only in the delivered code.
// ListCondition is read here, so an opener that wants a narrowed list must set it before the
// window is first shown.
void TFrm_Clt_DepartmentList::QueryList(plat::ui::HandBack& back) {
  if (!m_columnsBuilt) {
    plat::db::MemTable layout;
    ui::LoadGridLayout(GridName, &layout);
    back.Deliver(std::move(layout), [this](plat::db::MemTable loaded) {
      m_layout.TakeData(std::move(loaded));
      BuildColumns();
    });
  }
  const QString order = QStringLiteral("name asc");
  core::OpenQueryToMemTable(&FDM_Master1, QStringLiteral("aa_department"), QStringLiteral("*"), order,
                            QStringLiteral("departmentid"), ListCondition);
}

void TFrm_Clt_DepartmentList::BuildColumns() {
  // The rows are read into a vector of their own, so m_layout can be closed before the columns are
  // built. An empty layout falls back to the six default columns. Later loads find m_columnsBuilt
  // set and keep these columns.
  QVector<ui::LayoutRow> rows = ui::ReadLayoutRows(m_layout);
  m_layout.Close();
  if (rows.isEmpty()) rows = DefaultLayout();
  ui::BuildGridColumns(*cxGrid1, rows, ui::LayoutBuild{});
  m_columnsBuilt = true;
}

// ---- commands ---------------------------------------------------------------------------

void TFrm_Clt_DepartmentList::N6Click() { StartLoadList(); }

// The right code is passed along with the export call instead of going through Allowed here.
void TFrm_Clt_DepartmentList::N8Click() {
  ui::ExportGridToFile(this, cxGrid1, ui::ExportRight{kRightExport, core::kRightAdvicePathBaseData});
}

// editMode is 0 for a new department and 1 for the current row. Mode and grid have to be set
// before RunModal, which returns only when the editor is done; each opening gets a fresh editor,
// released afterwards.
void TFrm_Clt_DepartmentList::OpenEditor(int editMode) {
  auto* editor = new TFrm_Clt_DepartmentEdit1(this);
  editor->EditMode = editMode;
  editor->OwnerView = cxGrid1;
  plat::ui::RunModal(editor);
  plat::ui::ReleaseWindow(editor);
}

void TFrm_Clt_DepartmentList::SpBtAddClick() {
  if (!Allowed(kRightAdd)) return;
  OpenEditor(0);
}

void TFrm_Clt_DepartmentList::SpBtEditClick() {
  if (!Allowed(kRightModify)) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  OpenEditor(1);
}

// The question comes last, so the operator is asked only when the right is there and the list has
// rows.
void TFrm_Clt_DepartmentList::SpBtDeleteClick() {
  if (!Allowed(kRightDelete)) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定删除？")) != plat::ui::Answer::Yes) return;
  StartDeleteRows();
}

}  // namespace basedata

#include "moc_TFrm_Clt_DepartmentList.cpp"
