#pragma once
// Small modal window listing the records that an operation over several rows
// failed on: "以下为 失败 的记录：" above a read-only memo, and an exit button.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace plat::ui {

class TFrm_Clt_ShowBillInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_ShowBillInfo(QWidget* owner = nullptr);

  // Adds the text as one entry; its line breaks give one line each.
  void AddText(const QString& text);
  QPlainTextEdit* Memo1() const { return m_memo; }
  QPushButton* BitBtn3() const { return m_exit; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* m_memo;
  QPushButton* m_exit;
};

}  // namespace plat::ui
