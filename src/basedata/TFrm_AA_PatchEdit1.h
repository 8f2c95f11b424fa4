#pragma once
// The batch-update picker (批量更新): asks for the one value a batch update
// writes into every ticked row, either from a fixed pair of flag values or
// from the names of a dictionary table, and hands back the chosen item's
// number and text. It changes no data itself.
//
// Modes: -11 counterparty stop flag, -10 product stop flag ("启用" 0, "停用" 1,
// "停用" preselected); -12 customer flag, -13 vendor flag ("否" 0, "是" 1, "是"
// preselected); 2 product unit (an empty entry, then the aa_unit rows in use
// by name). Any other mode offers nothing.
#include <QDialog>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "platform/ui/WorkerHost.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace basedata {

class TFrm_AA_PatchEdit1 : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_AA_PatchEdit1(QWidget* owner = nullptr);

  // Set by the caller before the modal run.
  int PatchMode = 0;
  // Read by the caller afterwards: 1 only after 确定 with an item selected.
  int PatchConfirmed = 0;
  int PickedValueId = 0;
  QString PickedValueText;
  // Filled on show in list mode ("aa_unit", "unitid", "useflag=0", "unit_name").
  QString SourceTable;
  QString SourceKeyField;
  QString SourceFilter;
  QString TargetNameField;

  QFrame* Panel1;
  QLabel* Label4;
  QComboBox* BoxGoodsFlag;
  QPushButton* BitBtn2;  // 确定(&O)
  QPushButton* BitBtn3;  // 退出(&C)
  plat::db::MemTable FDM_Master1;

  void FormShow();
  void BitBtn2Click();
  void BitBtn3Click() { close(); }

  // Runs the picker modally with `owner`; true with the choice filled in when
  // the operator confirmed one.
  struct Choice {
    int valueId = 0;
    QString valueText;
    QString targetNameField;
  };
  static bool Pick(QWidget* owner, int mode, Choice* choice);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void StartLoadList();
  void LoadListThread();
  void QueryList();
  void FillValueList();
  void ShowWaitOverlay(bool show, QString text);
  bool m_shown = false;
  // What the worker reads, copied on the GUI thread before it starts.
  QString m_loadTable;
  QString m_loadKey;
  QString m_loadFilter;
};

}  // namespace basedata
