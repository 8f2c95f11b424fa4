#pragma once
// The right-hand column of a record editor: "保存新增(&S)", "保存退出(&A)" and
// "取消退出(&C)" (BitBtn1..3), bottom-aligned. Enter in a field never presses
// one of them (it only moves the focus); Enter on a focused button presses it.
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ui {

struct EditorButtons {
  QPushButton* saveAndNew = nullptr;    // BitBtn1
  QPushButton* saveAndClose = nullptr;  // BitBtn2
  QPushButton* cancel = nullptr;        // BitBtn3
  QVBoxLayout* column = nullptr;        // to be added to the editor's layout
};

EditorButtons MakeEditorButtons(QWidget* editor);

}  // namespace ui
