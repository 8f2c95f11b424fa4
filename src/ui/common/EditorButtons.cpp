/*
 * Builds the three stacked buttons of an editor and returns them unconnected, so the caller wires
 * their clicks.
 */
#include "ui/common/EditorButtons.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(90, 36);
  // QDialog makes its push buttons auto-default, which would let Enter in a field press one.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

EditorButtons MakeEditorButtons(QWidget* editor) {
  EditorButtons buttons;
  buttons.saveAndNew = MakeButton(editor, "BitBtn1", QStringLiteral("保存新增(&S)"));
  buttons.saveAndClose = MakeButton(editor, "BitBtn2", QStringLiteral("保存退出(&A)"));
  buttons.cancel = MakeButton(editor, "BitBtn3", QStringLiteral("取消退出(&C)"));
  // The layout has no parent yet; it belongs to the caller until it is added to the editor's
  // layout.
  buttons.column = new QVBoxLayout;
  // The stretch comes first and takes the spare height, which pushes the buttons down.
  buttons.column->addStretch();
  buttons.column->addWidget(buttons.saveAndNew);
  buttons.column->addSpacing(12);
  buttons.column->addWidget(buttons.saveAndClose);
  buttons.column->addSpacing(12);
  buttons.column->addWidget(buttons.cancel);
  return buttons;
}

}  // namespace ui
