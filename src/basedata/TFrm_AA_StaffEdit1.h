#pragma once
// The staff editor (员工资料): personal data, department, dates, contact data,
// the four flags (离职, 登录, 经办人, 管理员) and, on the page 权限设置, the grid of
// the member's rights. Opened modally by the staff list (add, edit) and by the
// staff lookup frames (add, with the typed search text as the name). The
// record, the rights and the label captions load on three workers; the save
// sends record and rights in one request to the save engine and writes the
// stored row into the opener's grid.
#include <QDate>
#include <QString>

#include "basedata/RecordEditor.h"
#include "basedata/StaffRightMarks.h"
#include "basedata/StaffSave.h"
#include "platform/ui/HandBack.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace plat::ui {
class ActivityIndicator;
class PopupEdit;
}  // namespace plat::ui
namespace ui {
class TFrm_AA_OneQuery;
}

namespace basedata {

class StaffRightsGrid;

class TFrm_AA_StaffEdit1 : public RecordEditor {
  Q_OBJECT

 public:
  explicit TFrm_AA_StaffEdit1(QWidget* owner = nullptr);
  ~TFrm_AA_StaffEdit1() override;

  // The editor's own names of the shared editor members.
  int& EditorMode = EditMode;                      // 0 add, 1 edit the opener's current row
  int& SaveMode = SaveAction;                      // 0 save and next, 1 save new and close, 2 save changes
  int& StaffId = RecordId;                         // staffid in the window; 0 while adding
  plat::ui::DataGrid*& OwnerGridView = OwnerView;  // receives the stored row
  QString PresetStaffName;                         // name of the next cleared entry, used once
  QString PresetDepartmentName;                    // department of every cleared entry

  QFrame* GridPanel1;
  QLabel* Label11;  // 员工姓名：
  QLabel* Label14;  // 助记码：
  QLabel* Label1;   // 员工编号：
  QLabel* Label2;   // 联系电话：
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QFrame* GridPanel2;
  QDateEdit* Edit_D1;
  QComboBox* Box_Sex;
  QLineEdit* Edit5;
  QComboBox* Box_EDU;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QLineEdit* Edit8;
  plat::ui::PopupEdit* Box_Department;
  QDateEdit* Edit_D2;
  QDateEdit* Edit_D3;
  QLineEdit* Edit9;
  QLineEdit* Edit10;
  QLineEdit* Edit11;
  QLineEdit* Edit12;
  QLineEdit* Edit13;
  QLineEdit* Edit14;
  QPlainTextEdit* Memo1;
  QCheckBox* CB_LZ;
  QCheckBox* CB_DL;
  QCheckBox* CB_JBR;
  QCheckBox* CB_GLY;
  QLabel* LB_UpdateLog;
  QFrame* Panel7;
  StaffRightsGrid* StringGrid1;
  QFrame* Panel1;
  plat::ui::ActivityIndicator* AID_Right;
  plat::ui::ActivityIndicator* AID_Label;
  QWidget* PL_OneQuery;
  ui::TFrm_AA_OneQuery* Frm_AA_OneQuery1;
  plat::db::MemTable FDM_Right;
  StaffRightMarks RightMarks;

  void FormShow() override;
  void Edit1Exit();
  void Edit2Exit();
  void Edit9Exit();

  void StartLoadRights();
  void StartLoadLabels();
  bool RightsLoading() const { return m_rightsLoading; }

  // The date an identity-card number holds (characters 7 to 14 of 18, or
  // "19" and characters 7 to 12 of 15); invalid when it holds none.
  static QDate BirthdayFromIdCard(const QString& idCard);
  // A date editor at this value holds no date.
  static inline const QDate kNoDate{1800, 1, 1};
  // A date editor's text: "yyyy-MM-dd", or "0000-00-00" when it holds no date.
  static QString DateText(const QDateEdit* edit);
  static void SetDateText(QDateEdit* edit, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowRecord(int mode) override;
  QList<ui::RequiredField> RequiredFields() const override;
  void PrepareSave() override;
  QString SaveRecord() override;
  void ReloadSavedRecord() override;

 private:
  void LoadRightsThread(plat::ui::HandBack& back);
  void LoadLabelsThread(plat::ui::HandBack& back);
  StaffValues ShownValues() const;
  QWidget* NextInChain(QObject* watched) const;
  bool m_rightsLoading = false;
  QJsonObject m_saveRequest;  // built on the window thread when a save starts
  int m_saveMode = 0;
};

// Shows the staff editor modally and returns when it is closed. GUI thread.
struct StaffEditorOpening {
  QWidget* owner = nullptr;
  plat::ui::DataGrid* ownerGridView = nullptr;
  int editorMode = 0;
  QString presetStaffName;
  QString presetDepartmentName;
};
void OpenStaffEditor(const StaffEditorOpening& opening);

// Registers the editor as the "新增" of the staff lookup frames.
void RegisterStaffLookupEditor();

}  // namespace basedata
