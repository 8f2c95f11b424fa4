#pragma once
// The editor of one entry of a single-name dictionary: name, mnemonic code,
// default flag and stop flag. Opened modally by the dictionary list (to add,
// or to edit its current entry) and by the one-column lookup frames (to add,
// with the typed search text as the name). Loads and saves on workers behind
// the wait overlay; a stored entry is copied into the opener's grid.
#include <QString>

#include "basedata/DictionaryItemSave.h"
#include "basedata/RecordEditor.h"

class QCheckBox;
class QFrame;
class QLabel;

namespace basedata {

class TFrm_AA_BaseEdit1 : public RecordEditor {
  Q_OBJECT

 public:
  explicit TFrm_AA_BaseEdit1(QWidget* owner = nullptr);

  // Set by the opener before the window is shown (EditMode and the opener's
  // grid, OwnerView, are the editor base's).
  QString TableName;    // aa_chargetype, aa_chargeaccount, aa_remark, aa_chargeitem, aa_invoicetype
  QString NameField;    // "name"
  QString KeyField;     // chargetypeid, chargeaccountid, remarkid, chargeitemid, invoicetypeid
  QString FieldLabel;   // "类别", "账户", "备注", "说明", "项目": caption and name label
  QString KindCaption;  // "收入类别" ... "发票类别": typeflag and the remark kinds' length
  // The lookup frame's search text: the name of the next new entry, used once.
  QString InitialName;
  // The opener's grid, under the name the dictionary windows use for it.
  plat::ui::DataGrid*& ListGridView = OwnerView;

  QFrame* Panel1;
  QLabel* Label4;
  QLabel* Label1;
  QLineEdit* Edit2;
  QCheckBox* CheckBox2;  // 默认标志
  QCheckBox* CheckBox1;  // 停用标志

  void FormShow() override;
  void Edit1Exit();
  void Edit2Exit();
  void Edit1KeyPress();
  void Edit2KeyPress();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowRecord(int mode) override;
  QList<ui::RequiredField> RequiredFields() const override;
  void PrepareSave() override;
  QString SaveRecord() override;

 private:
  DictionaryItemSaveRequest m_request;  // filled on the GUI thread, read by the save worker
};

}  // namespace basedata
