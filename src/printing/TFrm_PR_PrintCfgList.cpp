/*
 * Lists the print styles of one bill kind and starts the actions on them. The tree index becomes
 * StyleKind and then a filter; a worker reads the matching rows into its own table and hands them
 * to FDM_Master1, which cxGrid1 displays. Actions on one style take that table's current row,
 * while deletion takes the grid's ticked rows. Loading and deleting run in workers that reach the
 * window through blocks given to HandBack; adding and changing go through a modal editor that gets
 * the grid itself.
 */
#include "printing/TFrm_PR_PrintCfgList.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "printing/BillPrintEngine.h"
#include "printing/PrintStyleFiles.h"
#include "printing/TFrm_PR_PrintCfgEdit1.h"
#include "settings/SettingsValues.h"
#include "ui/common/OverlaySteps.h"

namespace printing {
namespace {

using plat::ui::Prompt;

QString Refusal(const QString& operation) {
  return QStringLiteral(
             "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
             "打印配置中添加【") +
         operation + QStringLiteral("】权限！");
}

bool Allowed(const QString& code, const QString& operation) {
  if (core::HasRight(code)) return true;
  Prompt::Info(Refusal(operation));
  return false;
}

}  // namespace

TFrm_PR_PrintCfgList::TFrm_PR_PrintCfgList(QWidget* owner) : QDialog(owner) {
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_PR_PrintCfgList"));
  setWindowTitle(QStringLiteral("打印配置"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSize(9);
  setFont(font);
  setMinimumSize(835, 500);
  resize(835, 543);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setFrameShape(QFrame::NoFrame);
  TreeView1->setIndentation(19);
  TreeView1->setFixedWidth(145);
  const QIcon node = style()->standardIcon(QStyle::SP_FileIcon);
  // The order is a rule: an item's index is used as StyleKind and as the flag value in the list
  // filter, so 收入单 must stay at 0 and 支出单 at 1.
  for (const QString& kind : {QStringLiteral("收入单"), QStringLiteral("支出单")}) {
    auto* item = new QTreeWidgetItem(TreeView1, {kind});
    item->setIcon(0, node);
  }
  root->addWidget(TreeView1);

  cxGrid1 = new plat::ui::DataGrid(this);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  // BitBtn7Click turns the grid's record id back into a printcfgid, which holds only while this is
  // the key field.
  cxGrid1->SetKeyFieldNames(QStringLiteral("printcfgid"));
  cxGrid1->SetCheckBoxSelection(true, true);
  struct Col {
    const char16_t* field;
    const char16_t* caption;
    int width;
    plat::ui::ColumnEditorKind kind;
  };
  // FitColumns repeats these five widths in the same order, and their sum of 790; change both
  // places together.
  const Col cols[] = {{u"stylename", u"样式名称", 160, plat::ui::ColumnEditorKind::Text},
                      {u"MydefineName", u"自定义抬头", 160, plat::ui::ColumnEditorKind::Text},
                      {u"remark", u"说明", 260, plat::ui::ColumnEditorKind::Popup},
                      {u"defaultstyle", u"默认", 80, plat::ui::ColumnEditorKind::CheckBox},
                      {u"PrintFile", u"打印文件名称", 130, plat::ui::ColumnEditorKind::Text}};
  for (const Col& c : cols) {
    plat::ui::GridColumn column;
    column.field = QString::fromUtf16(c.field);
    column.caption = QString::fromUtf16(c.caption);
    column.width = c.width;
    column.kind = c.kind;
    cxGrid1->AddColumn(column);
  }
  cxGrid1->SetColumnAutoWidth(true);
  cxGrid1->SetCellAutoHeight(true);
  plat::ui::ApplyGridStyles(*cxGrid1);
  cxGrid1->SetFontSize(settings::GridDataFontSize);
  cxGrid1->SetNoDataText(core::NoDataText);
  cxGrid1->SetDataSet(&FDM_Master1);
  root->addWidget(cxGrid1, 1);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFixedWidth(150);
  auto* buttons = new QVBoxLayout(panel1);
  auto add = [&](QPushButton*& button, const char* name, const QString& text, QStyle::StandardPixmap icon) {
    button = new QPushButton(style()->standardIcon(icon), text, panel1);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(120, 36);
    // A QDialog would otherwise let Enter press one of these buttons while the focus is elsewhere.
    button->setAutoDefault(false);
    buttons->addWidget(button, 0, Qt::AlignHCenter);
  };
  add(BitBtn1, "BitBtn1", QStringLiteral("编辑样式"), QStyle::SP_FileDialogDetailedView);
  add(BitBtn2, "BitBtn2", QStringLiteral("新增样式"), QStyle::SP_FileDialogNewFolder);
  add(BitBtn8, "BitBtn8", QStringLiteral("修改抬头"), QStyle::SP_FileDialogContentsView);
  BitBtn8->setToolTip(QStringLiteral("点击修改自定义抬头、默认样式"));
  add(BitBtn10, "BitBtn10", QStringLiteral("导入样式"), QStyle::SP_ArrowDown);
  add(BitBtn4, "BitBtn4", QStringLiteral("导出样式"), QStyle::SP_ArrowUp);
  add(BitBtn9, "BitBtn9", QStringLiteral("恢复默认"), QStyle::SP_BrowserReload);
  add(BitBtn7, "BitBtn7", QStringLiteral("删除样式"), QStyle::SP_TrashIcon);
  add(BitBtn5, "BitBtn5", QStringLiteral("预览样式"), QStyle::SP_FileDialogInfoView);
  buttons->addStretch(1);
  auto* panel2 = new QWidget(panel1);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setFixedHeight(47);
  auto* exitRow = new QHBoxLayout(panel2);
  BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出(&C)"),
                            panel2);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setFixedSize(120, 36);
  BitBtn3->setAutoDefault(false);
  exitRow->addWidget(BitBtn3, 0, Qt::AlignHCenter);
  buttons->addWidget(panel2);
  root->addWidget(panel1);

  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn2Click);
  connect(BitBtn8, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn8Click);
  connect(BitBtn10, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn10Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn4Click);
  connect(BitBtn9, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn9Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn7Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn5Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
  connect(cxGrid1->MainView(), &QAbstractItemView::doubleClicked, this, [this] { BitBtn8Click(); });
}

// The members, FDM_Master1 among them, are destroyed before QWidget deletes the child widgets, so
// the grid has to let go of the table while both still exist.
TFrm_PR_PrintCfgList::~TFrm_PR_PrintCfgList() { cxGrid1->SetDataSet(nullptr); }

void TFrm_PR_PrintCfgList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Three quarters of the free screen area, but not below the minimum size: 1920 x 1040 gives
    // 1440 x 780, while a width of 1000 gives 750 and is raised to 835.
    resize(std::max(835, area.width() / 4 * 3), std::max(500, area.height() / 4 * 3));
  }
  SelectKind(0);
}

void TFrm_PR_PrintCfgList::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitColumns();
}

// Scales the designed widths by one common factor, so the proportions stay. A grid 540 wide leaves
// a room of 460, the factor is 460/790 or about 0.58, and the widths become 93, 93, 151, 46 and
// 75. The factor stops at 1.0, and no column goes below 40.
void TFrm_PR_PrintCfgList::FitColumns() {
  static const int kWidths[] = {160, 160, 260, 80, 130};
  const int designed = 790;
  const int room = cxGrid1->width() - 80;  // the row-number column, the frame and a scroll bar
  if (room <= 0) return;
  const double scale = std::min(1.0, double(room) / designed);
  for (int i = 0; i < 5 && i < cxGrid1->Columns().size(); ++i)
    cxGrid1->Column(i).width = std::max(40, int(kWidths[i] * scale));
  cxGrid1->ApplyLayout();
}

void TFrm_PR_PrintCfgList::reject() {
  // The check comes before Close(): a refused exit must leave the list filled and the window open.
  if (!CloseAllowed()) return;
  FDM_Master1.Close();
  QDialog::reject();
}

// setCurrentItem does not emit itemClicked, so the handler that loads the list is called directly.
void TFrm_PR_PrintCfgList::SelectKind(int kind) {
  TreeView1->setCurrentItem(TreeView1->topLevelItem(kind));
  TreeView1Click();
}

void TFrm_PR_PrintCfgList::TreeView1Click() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (node == nullptr) return;
  StyleKind = TreeView1->indexOfTopLevelItem(node);
  // A condition that always holds, so that further ones can be appended with " and ".
  BaseFilter = QStringLiteral(" 1=1");
  StartLoadList();
}

// Builds the filter, for kind 1 " 1=1 and flag=1", and starts a worker for it. The generation is
// raised first, which makes the result of a load still running out of date. The worker gets copies
// of both values, because a further click can change the members while it runs.
void TFrm_PR_PrintCfgList::StartLoadList() {
  ListFilter = BaseFilter + QStringLiteral(" and flag=") + QString::number(StyleKind);
  const int generation = ++m_generation;
  const QString filter = ListFilter;
  plat::ui::TMyAnonymousProcedure(this, [this, generation, filter](plat::ui::HandBack& back) {
    LoadListThread(back, generation, filter);
  }).Start();
}

// Runs in the worker: the query fills a local table, and the window and FDM_Master1 are touched
// only inside the blocks passed to back.
void TFrm_PR_PrintCfgList::LoadListThread(plat::ui::HandBack& back, int generation, QString filter) {
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextLoading, ui::GridAfterHideOf(0));
  });
  plat::db::MemTable rows;
  core::QueryCounts counts;
  try {
    counts = core::OpenQueryToMemTable(&rows, QStringLiteral("pr_printcfg"), QStringLiteral("*"),
                                       QStringLiteral("defaultstyle,curno asc"), QStringLiteral("printcfgid"),
                                       filter);
  } catch (const std::exception& e) {
    counts.loaded = false;
    counts.error = e.what();
  }
  // If the operator clicks 支出单 while the first load (generation 1) still runs, m_generation is 2
  // by the time the first rows arrive, and they are dropped. An inactive table closes the list, so
  // that rows of the other kind do not stay on view.
  back.Deliver(std::move(rows), [this, generation](plat::db::MemTable loaded) {
    if (generation != m_generation) return;  // a newer load shows its own rows
    if (loaded.Active())
      FDM_Master1.TakeData(std::move(loaded));
    else
      FDM_Master1.Close();
    cxGrid1->ClearSorting();
  });
  // This block has no generation test: a superseded load also has to take down the overlay it put
  // up, and it still reports its error and emits ListLoaded.
  back.Post([this, counts] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), ui::GridAfterHideOf(0));
    if (!counts.loaded) Prompt::Info(QStringLiteral("操作失败：") + counts.error + QStringLiteral("！"));
    emit ListLoaded();
  });
}

// Reads the template of the row the table stands on and checks that its file exists. Either
// failure has already been shown when the text comes back empty, so callers simply stop.
QString TFrm_PR_PrintCfgList::CurrentTemplate(const QString& emptyMessage) {
  const QString file = FDM_Master1.FieldByName(QStringLiteral("PrintFile")).AsString();
  if (file.isEmpty()) {
    Prompt::Info(emptyMessage);
    return QString();
  }
  if (!QFileInfo(TemplatePath(file)).isFile()) {
    Prompt::Info(QStringLiteral("样式文件不存在或丢失！"));
    return QString();
  }
  return file;
}

void TFrm_PR_PrintCfgList::BitBtn1Click() {
  if (!Allowed(core::RightCode(21, core::kRightModify), QStringLiteral("修改"))) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  if (CurrentTemplate(QStringLiteral("请选择您要编辑的样式！")).isEmpty()) return;
  // The first argument, 1 here and 0 in BitBtn5Click, is all that differs between the design and
  // the preview call.
  PrintSaleBill(1, 0, nullptr, 0, FDM_Master1.FieldByName(QStringLiteral("printcfgid")).AsInteger(), false,
                this);
}

// Needs no right, unlike the other actions on a style.
void TFrm_PR_PrintCfgList::BitBtn5Click() {
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  if (CurrentTemplate(QStringLiteral("请选择您要预览的样式！")).isEmpty()) return;
  PrintSaleBill(0, 0, nullptr, 0, FDM_Master1.FieldByName(QStringLiteral("printcfgid")).AsInteger(), false,
                this);
}

// Shared by add, import and title change. The fields are set before RunModal because the editor
// expects them before it is shown. It writes a saved row into cxGrid1 by itself, so no reload
// follows here.
void TFrm_PR_PrintCfgList::OpenEditor(int mode, const QString& importFile) {
  auto* editor = new TFrm_PR_PrintCfgEdit1(this);
  editor->EditMode = mode;
  editor->StyleKind = StyleKind;
  editor->ImportFileName = importFile;
  editor->StyleListView = cxGrid1;
  if (!importFile.isEmpty()) editor->Edit1->setText(QFileInfo(importFile).completeBaseName());
  plat::ui::RunModal(editor);
  plat::ui::ReleaseWindow(editor);
}

void TFrm_PR_PrintCfgList::BitBtn2Click() {
  if (!Allowed(core::RightCode(21, core::kRightAdd), QStringLiteral("新增"))) return;
  OpenEditor(0, QString());
}

void TFrm_PR_PrintCfgList::BitBtn8Click() {
  if (!Allowed(core::RightCode(21, core::kRightModify), QStringLiteral("修改"))) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  OpenEditor(1, QString());
}

void TFrm_PR_PrintCfgList::BitBtn10Click() {
  if (!Allowed(core::RightCode(21, core::kRightAdd), QStringLiteral("新增"))) return;
  const QStringList files = Prompt::OpenFiles(QStringLiteral("*.fr3|*.fr3;*.FR3"), false);
  if (files.isEmpty()) return;
  OpenEditor(0, files.first());
}

void TFrm_PR_PrintCfgList::BitBtn4Click() {
  if (!Allowed(core::RightCode(21, core::kRightExport), QStringLiteral("导出"))) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  // Copied before the dialog opens, so the export keeps to the row that was current at the click.
  const QString printFile = FDM_Master1.FieldByName(QStringLiteral("PrintFile")).AsString();
  const plat::ui::SaveChoice choice = Prompt::SaveFile(
      FDM_Master1.FieldByName(QStringLiteral("stylename")).AsString() + QStringLiteral(".fr3"),
      QStringLiteral("*.fr3|*.fr3;*.FR3"), QString());
  if (!choice.accepted || choice.path.isEmpty()) return;
  if (ExportStyleTemplate(printFile, choice.path)) {
    Prompt::Info(QStringLiteral("导出成功！"));
  } else {
    Prompt::Info(QStringLiteral("导出失败！"));
  }
}

void TFrm_PR_PrintCfgList::BitBtn9Click() {
  if (!Allowed(core::RightCode(21, core::kRightModify), QStringLiteral("修改"))) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  if (Prompt::Question(QStringLiteral("是否确定恢复默认样式？")) != plat::ui::Answer::Yes) return;
  const QString printFile = FDM_Master1.FieldByName(QStringLiteral("PrintFile")).AsString();
  if (printFile.isEmpty()) {
    Prompt::Info(QStringLiteral("请选择您要恢复的样式！"));
    return;
  }
  Prompt::Info(RestoreDefaultTemplate(StyleKind, printFile));
}

// Works on the ticked rows and not on the current one. The worker gets the finished list by value,
// so it does not read the grid, and later changes to the ticks have no effect on it.
void TFrm_PR_PrintCfgList::BitBtn7Click() {
  if (!Allowed(core::RightCode(21, core::kRightDelete), QStringLiteral("删除"))) return;
  if (!FDM_Master1.Active() || FDM_Master1.IsEmpty()) return;
  if (Prompt::Question(QStringLiteral("是否确定删除？")) != plat::ui::Answer::Yes) return;
  // The ticked rows, their numbers and templates are taken here, before the worker starts.
  QList<StyleRowToDelete> rows;
  const plat::ui::DataControllerFacade& controller = cxGrid1->DataController();
  for (int i = 0; i < controller.GetSelectedCount(); ++i) {
    const int record = controller.SelectedRecordIndex(i);
    if (record < 0) continue;
    StyleRowToDelete row;
    row.rowNumber = controller.GetSelectedRowIndex(i) + 1;
    row.printcfgid = controller.GetRecordId(record).toInt();
    row.PrintFile = FDM_Master1.Value(record, FDM_Master1.FieldIndex(QStringLiteral("PrintFile"))).toString();
    rows.append(row);
  }
  plat::ui::TMyAnonymousProcedure(this, [this, rows](plat::ui::HandBack& back) {
    DeleteRowsThread(back, rows);
  }).Start();
}

void TFrm_PR_PrintCfgList::DeleteRowsThread(plat::ui::HandBack& back, QList<StyleRowToDelete> rows) {
  back.Post([this] {
    ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextDeleting, ui::GridAfterHideOf(1));
  });
  QString result;
  try {
    // DeleteStyles calls back with a key, and that row is then removed from the list without a
    // reload. The row is looked up by key because positions shift as rows go and a reload may have
    // replaced the table meanwhile. The callback refers to back and must not be kept beyond this
    // function.
    result = DeleteStyles(rows, [this, &back](int key) {
      back.Post([this, key] {
        if (FDM_Master1.Active() && FDM_Master1.Locate(QStringLiteral("printcfgid"), key))
          FDM_Master1.Delete();
      });
    });
  } catch (...) {
    // DeleteStyles reports its own failures in the result.
  }
  back.Post([this] { ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), ui::GridAfterHideOf(1)); });
  back.Post([this, result] {
    // An empty result shows no message, but DeleteFinished is emitted all the same.
    if (!result.isEmpty()) Prompt::InfoText(result, this);
    emit DeleteFinished(result);
  });
}

}  // namespace printing

#include "moc_TFrm_PR_PrintCfgList.cpp"
