#pragma once
// The dialog "修改账户初始余额": the opening balance of the settlement account on
// the dictionary list's current row. Loads and saves on workers behind the
// wait overlay; the stored row is written over the list's current row.
#include <QLineEdit>
#include <QString>

#include "core/ShownAmount.h"
#include "ui/common/EditorForm.h"

class QFrame;
class QLabel;
class QPushButton;

namespace basedata {

class TFrm_AA_ChargeaccountEdit1 : public ui::EditorForm {
  Q_OBJECT

 public:
  explicit TFrm_AA_ChargeaccountEdit1(QWidget* owner = nullptr);

  // The opener's grid (EditMode, always 1 here, is the editor base's).
  plat::ui::DataGrid*& ListView = OwnerView;

  QFrame* Panel1;
  QLabel* Label4;
  QLabel* Label1;
  // The account name, read-only. (The editor base's first edit, which takes
  // the focus, is the amount.)
  QLineEdit* Edit1;
  QLineEdit* Edit2;      // 初始余额
  QPushButton* BitBtn2;  // 保存
  QPushButton* BitBtn3;  // 退出

  // Decimal places and display format of the amount, from the amount
  // settings: they change how the balance shows, never what is stored.
  int DecimalPlaces = 2;
  QString DisplayFormat;

  void FormShow();
  void BitBtn2Click();
  void BitBtn3Click() { close(); }
  void Edit1KeyPress() { Edit2->setFocus(); }
  void Edit2KeyPress();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowRecord(int mode) override;
  QString SaveRecord() override;
  bool SaveUpdatesRecord() const override { return true; }
  bool StaysOpenAfterSave() const override { return false; }

 private:
  void ShowAmount(double amount);
  bool m_formShown = false;
  double m_amount = 0;        // the checked amount, read by the save worker
  core::ShownAmount m_shown;  // the balance behind the shown text
};

}  // namespace basedata
