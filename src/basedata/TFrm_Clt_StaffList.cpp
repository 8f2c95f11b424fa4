/*
 * Adapts the general directory window to the staff table aa_staff. The overrides supply the pieces
 * of the list query, the department tree, the editor and the deletion of one member, while the
 * base class drives them. ColumnsBuilt composes ColumnList, which ListFields then returns as the
 * select list. The password reset runs on its own path: N3Click checks and asks,
 * StartResetPassword reads the focused row, and ResetPasswordThread does the work on a worker and
 * posts the outcome back.
 */
#include "basedata/TFrm_Clt_StaffList.h"

#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include "basedata/StaffRecordWrites.h"
#include "basedata/TFrm_AA_StaffEdit1.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "core/SaveFailure.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "ui/common/MessageSteps.h"

namespace basedata {

const QString TFrm_Clt_StaffList::GridLayoutName = QStringLiteral("员工目录主项");

TFrm_Clt_StaffList::TFrm_Clt_StaffList(QWidget* owner) : DirectoryListWindow(owner) {
  setObjectName(QStringLiteral("Frm_Clt_StaffList"));
  Setup setup;
  setup.caption = QStringLiteral("员工目录");
  setup.gridName = GridLayoutName;
  setup.keyColumn = QStringLiteral("staffid");
  setup.treeTab = QStringLiteral("部门");
  setup.stateTexts = {QStringLiteral("全部"), QStringLiteral("在职"), QStringLiteral("离职")};
  // The order must match the case numbers in SearchConditionFor. The phone search, for example, is
  // entry 3 and case 3 looks in a.phone; the last entry, 6, falls to the default branch.
  setup.searchItems = {QStringLiteral("模糊查询"),       QStringLiteral("按员工编号查询"),
                       QStringLiteral("按员工姓名查询"), QStringLiteral("按联系电话查询"),
                       QStringLiteral("按地址查询"),     QStringLiteral("按备注查询"),
                       QStringLiteral("显示全部")};
  setup.rightModule = 3;
  setup.treeWidth = 200;
  // Called from this constructor because virtual calls made while the base is still being
  // constructed would not reach the overrides below.
  FormShow(setup);
}

void TFrm_Clt_StaffList::AddMenuCommands(QMenu* menu) {
  N3 = menu->addAction(QStringLiteral("重置密码"));
  menu->addSeparator();
  connect(N3, &QAction::triggered, this, &TFrm_Clt_StaffList::N3Click);
}

// The alias a is part of the contract: the search and tree conditions name their columns with the
// prefix "a.".
QString TFrm_Clt_StaffList::ListFrom() const { return QStringLiteral("aa_staff a"); }

QString TFrm_Clt_StaffList::ListFields() const {
  // Until ColumnsBuilt has run, the key alone is selected, which keeps the select list valid.
  return ColumnList.isEmpty() ? QStringLiteral("staffid") : ColumnList;
}

void TFrm_Clt_StaffList::ColumnsBuilt(const QList<QString>& fields, const QList<QString>& byFields) {
  // Starts afresh each time, so rebuilding the columns does not pile up names. Fields name and
  // phone with the by-fields "" and x give "staffid,name,phone,x". value(i) yields an empty string
  // past the end, so byFields may be shorter than fields.
  ColumnList = QStringLiteral("staffid");
  for (int i = 0; i < fields.size(); ++i) {
    ColumnList += QLatin1Char(',') + fields[i];
    if (!byFields.value(i).isEmpty()) ColumnList += QLatin1Char(',') + byFields[i];
  }
}

// Matches k anywhere in the column: item 1 with k = 07 gives " a.tablecode like '%07%'".
// Conditions containing "or" are wrapped in parentheses so they stay one unit when joined to
// others with "and".
QString TFrm_Clt_StaffList::SearchConditionFor(int item, const QString& k) const {
  const QString like = QStringLiteral(" like '%") + k + QStringLiteral("%'");
  switch (item) {
    case 0:
      return QStringLiteral(" ((a.name") + like + QStringLiteral(" or a.namecode") + like +
             QStringLiteral(") or") + QStringLiteral(" a.tablecode") + like + QStringLiteral(" or") +
             QStringLiteral(" a.phone") + like + QStringLiteral(" or") + QStringLiteral(" a.adr") + like +
             QStringLiteral(" or") + QStringLiteral(" a.remark") + like + QStringLiteral(")");
    case 1:
      return QStringLiteral(" a.tablecode") + like;
    case 2:
      return QStringLiteral(" (a.name") + like + QStringLiteral(" or a.namecode") + like +
             QStringLiteral(")");
    case 3:
      return QStringLiteral(" (a.phone") + like + QStringLiteral(")");
    case 4:
      return QStringLiteral(" (a.adr") + like + QStringLiteral(")");
    case 5:
      return QStringLiteral(" a.remark") + like;
    default:
      return QString();  // 显示全部: no search
  }
}

// Filters by the department's name, since the tree items carry no id. The text begins with " and
// ", so it can only follow another condition; quoting keeps a name with an apostrophe from ending
// the literal.
QString TFrm_Clt_StaffList::TreeCondition(QTreeWidgetItem* node) const {
  return QStringLiteral(" and a.department_name='") + plat::db::QuoteSqlText(node->text(0)) +
         QLatin1Char('\'');
}

void TFrm_Clt_StaffList::QueryTree(plat::db::MemTable* rows) {
  // Only departments with useflag=0 become tree nodes.
  core::OpenPagedQuery(rows, 0, QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                       QStringLiteral("name asc"), QString(), 1, QStringLiteral("useflag=0"));
}

// The root node is added even when rows is not active, so a failed query still leaves a usable
// tree. Painting is held back until the tree is complete.
void TFrm_Clt_StaffList::FillTree(plat::db::MemTable& rows) {
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
  icon.addPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16), QIcon::Selected);
  auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("全部")});
  root->setIcon(0, icon);
  if (rows.Active()) {
    const int name = rows.FieldIndex(QStringLiteral("name"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
      auto* item = new QTreeWidgetItem(root, {rows.Value(r, name).toString()});
      item->setIcon(0, icon);
    }
    rows.Close();
  }
  TreeView1->expandAll();
  // Leaves no node current after a refill, so no department is preselected.
  TreeView1->setCurrentItem(nullptr);
  TreeView1->clearSelection();
  TreeView1->setUpdatesEnabled(true);
}

void TFrm_Clt_StaffList::OpenEditor(int editMode) {
  StaffEditorOpening opening;
  opening.owner = this;
  opening.editorMode = editMode;
  opening.ownerGridView = cxGrid1;
  // The root stands for all departments and gives no name to preset. The check also comes before
  // currentItem() is used, which may be null.
  if (editMode == 0 && !RootOrNothingSelected())
    opening.presetDepartmentName = TreeView1->currentItem()->text(0);
  OpenStaffEditor(opening);
}

QString TFrm_Clt_StaffList::DeleteRow(int id) { return DeleteStaffMember(id); }

// ---- password reset -------------------------------------------------------------------------------

void TFrm_Clt_StaffList::N3Click() {
  if (!core::IsAdministrator()) {
    plat::ui::Prompt::Info(core::PasswordResetRefusalText());
    return;
  }
  if (ListEmpty()) return;
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定重置登录密码为空？")) != plat::ui::Answer::Yes)
    return;
  StartResetPassword();
}

// Neither asks nor checks a right; N3Click does both first. The id is captured by value, so moving
// to another row later does not change whose password is reset. An empty list gives id 0.
void TFrm_Clt_StaffList::StartResetPassword() {
  // The focused row, read here: the worker reads no control.
  const int staffId = ListEmpty() ? 0 : FDM_Master1.FieldByName(QStringLiteral("staffid")).AsInteger();
  plat::ui::TMyAnonymousProcedure(this, [this, staffId](plat::ui::HandBack& back) {
    ResetPasswordThread(back, staffId);
  }).Start();
}

void TFrm_Clt_StaffList::ResetPasswordThread(plat::ui::HandBack& back, int staffId) {
  back.Post([this] { SetOverlay(true, core::WaitTextSaving, 0); });
  QString result;
  // A thrown std::exception becomes a message like any other failure, so the posts below still run
  // and the overlay is taken down again.
  try {
    result = ResetLoginPassword(staffId);
  } catch (const std::exception& e) {
    result = core::LoggedSaveFailure(core::kErrorCodeUpdate, e);
  }
  back.Post([this] { SetOverlay(false, QString(), 1); });
  // An empty result means success.
  const QString message = result.isEmpty() ? QStringLiteral("重置密码成功！") : result;
  back.Post([this, message] {
    ui::ShowInfoBox(message);
    // Emitted after ShowInfoBox returns, with the same text for success and failure.
    emit PasswordResetFinished(message);
  });
}

}  // namespace basedata

#include "moc_TFrm_Clt_StaffList.cpp"
