#pragma once
// The dialog "导出打印图片": the print style (of one bill kind), the file type
// and the folder of an export of printed bills. 确定 leaves the choices in the
// ExportPictures globals and sets ExportPicturesOk; it prints and writes nothing.
#include <QDialog>

#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace printing {

class TFrm_Clt_FrxExport1 : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  // Sets ExportPicturesOk to 0.
  explicit TFrm_Clt_FrxExport1(QWidget* owner = nullptr);
  ~TFrm_Clt_FrxExport1() override;

  int StyleKind = 0;  // set by the caller before the dialog is shown

  QComboBox* BoxPrintStyle = nullptr;
  QComboBox* BoxExportStyle = nullptr;
  QLineEdit* Edit_OldPath = nullptr;
  QPushButton* BitBtn2 = nullptr;  // 确定(&O)
  QPushButton* BitBtn3 = nullptr;  // 退出(&C)

  void BitBtn2Click();
  void Edit_OldPathRightButtonClick();

 signals:
  void Loaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadRecordThread(plat::ui::HandBack& back, int kind);
  bool m_shown = false;
};

}  // namespace printing
