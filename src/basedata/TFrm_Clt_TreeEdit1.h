#pragma once
// The category node editor "分类资料": one node of a category table added (as a
// sibling or a child of the selected node) or renamed and recoded, modally.
// Saves run in the button handlers; a close with unsaved changes asks first.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace basedata {

class TFrm_Clt_TreeEdit1 : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_Clt_TreeEdit1(QWidget* owner = nullptr);

  // Set by the tree window before the modal run.
  int EditMode = 0;   // 0 add a sibling, 1 add a child, 2 edit the node NodeId
  int NodeId = 0;     // the node edited (mode 2)
  int ParentId = -1;  // parent of the new or edited node; -1 at the top
  QString TableName;
  QString KeyFieldName;
  // True once anything was saved; read by the tree window to reload.
  bool Saved = false;
  // Set by 取消退出: the close then drops changes without asking.
  bool SkipSavePrompt = false;
  // The texts as they stood when the window opened or last saved.
  QString OriginalName;
  QString OriginalCode;

  QFrame* Panel1;
  QLabel* Label4;
  QLineEdit* Edit1;  // 名称
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit2;      // 编号
  QPushButton* BitBtn1;  // 保存新增(&S)
  QPushButton* BitBtn2;  // 保存退出(&A)
  QPushButton* BitBtn3;  // 取消退出(&C)

  void FormShow();
  // Saves the node; false after a message was shown (the edits keep their texts).
  bool SaveNode();
  // Whether the window may close now; asks about unsaved changes.
  bool ConfirmClose();
  bool Changed() const;

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing (Esc, the close box, the buttons) comes through here.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool m_shown = false;
};

}  // namespace basedata
