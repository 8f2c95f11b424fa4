#pragma once
// The department editor "部门资料": one department added or changed, modally.
// Opened by the department list (add, edit its current row) and by the
// one-column lookup's "新增" (add, with the search text as the name). The
// record loads and saves on workers behind the wait overlay; a saved row is
// written into the opener's grid, which therefore needs no reload.
#include <QString>

#include "basedata/DepartmentSave.h"
#include "ui/common/EditorForm.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace basedata {

class TFrm_Clt_DepartmentEdit1 : public ui::EditorForm {
  Q_OBJECT

 public:
  explicit TFrm_Clt_DepartmentEdit1(QWidget* owner = nullptr);

  // The name shown the first time the window is cleared for a new entry;
  // emptied at that moment. Set by the lookup.
  QString PresetName;

  QFrame* Panel1;
  QLabel* Label4;
  QLabel* Label3;
  QLabel* Label5;
  QLabel* Label1;
  QLabel* Label2;
  // Edit1 (the name) is the base's.
  QLineEdit* Edit5;  // 助记码
  QLineEdit* Edit2;  // 负责人
  QLineEdit* Edit4;  // 单据代号
  QLineEdit* Edit3;  // 备注
  QCheckBox* CheckBox1;
  QPushButton* BitBtn1;  // 保存新增(&S)
  QPushButton* BitBtn2;  // 保存退出(&A)
  QPushButton* BitBtn3;  // 取消退出(&C)

  void FormShow();
  void Edit1Exit();
  void Edit5Exit();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowRecord(int mode) override;
  QList<ui::RequiredField> RequiredFields() const override;
  void PrepareSave() override;
  QString SaveRecord() override;

 private:
  // The values read from the controls when a save starts.
  DepartmentSaveRequest m_request;
  bool m_shown = false;
};

// Opens the editor from a lookup frame's "新增" for aa_department.
void RegisterDepartmentLookupEditor();

}  // namespace basedata
