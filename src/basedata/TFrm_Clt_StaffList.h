#pragma once
// The staff directory (员工目录): the staff members of aa_staff, who are also
// the program's operators, page by page with the columns of the operator's
// layout only, narrowed by department (a flat tree of the departments in use),
// state (全部 / 在职 / 离职) and a search. 新增 and 修改 open the staff editor,
// which writes saved rows straight into the list; 删除 deletes the ticked
// members with their rights and layouts; the grid menu's 重置密码 lets an
// administrator clear the focused operator's login password.
#include "basedata/DirectoryListWindow.h"
#include "platform/ui/HandBack.h"

namespace basedata {

class TFrm_Clt_StaffList : public DirectoryListWindow {
  Q_OBJECT

 public:
  explicit TFrm_Clt_StaffList(QWidget* owner = nullptr);

  // "staffid" and the columns of the layout: the select list of the loads.
  QString ColumnList;
  QAction* N3;  // 重置密码

  void N3Click();
  void StartResetPassword();

  static const QString GridLayoutName;

 signals:
  void PasswordResetFinished(const QString& message);

 protected:
  QString ListFrom() const override;
  QString ListFields() const override;
  QString SearchConditionFor(int item, const QString& k) const override;
  QString TreeCondition(QTreeWidgetItem* node) const override;
  void QueryTree(plat::db::MemTable* rows) override;
  void FillTree(plat::db::MemTable& rows) override;
  void OpenEditor(int editMode) override;
  QString DeleteRow(int id) override;
  void AddMenuCommands(QMenu* menu) override;
  void ColumnsBuilt(const QList<QString>& fields, const QList<QString>& byFields) override;

 private:
  void ResetPasswordThread(plat::ui::HandBack& back, int staffId);
};

}  // namespace basedata
