#pragma once
// A base-data record editor with the three buttons on its right, "保存新增",
// "保存退出" and "取消退出" (BitBtn1..3): their commands, their wiring, the
// save buttons enabled by the operator's add and modify rights, and the
// editor's set-up (FormShow) run the first time it is shown.
#include <QString>

#include "ui/common/EditorForm.h"

class QPushButton;
class QShowEvent;

namespace basedata {

class RecordEditor : public ui::EditorForm {
  Q_OBJECT

 public:
  using ui::EditorForm::EditorForm;

  QPushButton* BitBtn1 = nullptr;  // 保存新增
  QPushButton* BitBtn2 = nullptr;  // 保存退出
  QPushButton* BitBtn3 = nullptr;  // 取消退出

  void BitBtn1Click() { SaveAndNew(); }
  void BitBtn2Click() { SaveAndClose(); }
  void BitBtn3Click() { close(); }

  // Sets the editor up for its record; the first show runs it once.
  virtual void FormShow() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  // Wires the three buttons (built by the editor) to their commands.
  void ConnectRecordButtons();
  // 保存新增 needs the right `addRight`, 保存退出 the right `modifyRight`.
  void EnableSaveButtons(const QString& addRight, const QString& modifyRight);

 private:
  bool m_shown = false;
};

}  // namespace basedata
