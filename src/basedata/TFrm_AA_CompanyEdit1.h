#pragma once
// The counterparty editor (往来单位资料): name, mnemonic code, code, category
// from the category tree, remark and stop flag of one aa_company row. Opened
// modally by the counterparty list (add, edit) and by the counterparty lookup
// frames (add, with the typed search text as the name). The record and the
// category tree load on two workers; the save runs on a worker behind the
// wait overlay and the stored row goes into the opener's grid.
#include <QString>

#include "basedata/CounterpartySave.h"
#include "basedata/CounterpartyTypeTree.h"
#include "basedata/RecordEditor.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;

namespace plat::ui {
class ActivityIndicator;
class PopupEdit;
}  // namespace plat::ui

namespace basedata {

class TFrm_AA_CompanyEdit1 : public RecordEditor {
  Q_OBJECT

 public:
  explicit TFrm_AA_CompanyEdit1(QWidget* owner = nullptr);

  // Set by the opener (EditMode and RecordId are the editor base's).
  int PresetTypeId = 0;    // category of new entries; 0 none
  QString PresetTypeName;  // its name
  QString PresetName;      // name of the first new entry, used once
  plat::ui::DataGrid*& ListView = OwnerView;

  QFrame* Panel2;
  QLabel* Label11;  // 单位名称：
  QLabel* Label14;  // 助记码：
  QLineEdit* Edit2;
  QLabel* Label1;  // 单位编号：
  QLineEdit* Edit3;
  QLabel* Label3;  // 类别：
  plat::ui::PopupEdit* Box_Goodstype;
  QLabel* Label21;  // 备注：
  QPlainTextEdit* Memo1;
  QCheckBox* CheckBox1;  // 停用标志
  QLabel* LB_UpdateLog;
  plat::ui::ActivityIndicator* AID_Tree;
  QFrame* PL_TreeView;
  QTreeWidget* TreeView1;
  QFrame* Panel7;
  QToolButton* SpBtClear;
  QToolButton* SpBtClose;

  void FormShow() override;
  void Edit1Exit();
  void Edit2Exit();
  void TreeView1DblClick();
  void SpBtClearClick();
  void SpBtCloseClick();

  void StartLoadTypeTree();
  // GUI-thread steps of the tree load.
  void ShowTreeBusy(bool busy);
  void FillTypeTree();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void LoadRecord() override;
  void ShowRecord(int mode) override;
  QList<ui::RequiredField> RequiredFields() const override;
  void LeaveFieldsForSave() override;
  void PrepareSave() override;
  QString SaveRecord() override;

 private:
  void LoadTypeTreeThread();
  plat::db::MemTable m_typeRows;  // this window's own copy of the categories
  CounterpartySaveRequest m_request;
  bool m_loadedKnown = false;  // the working copy was open when the save started
};

// The name as stored when names are kept in upper case: only a to z change.
QString UpperCaseLatin(const QString& text);

}  // namespace basedata
