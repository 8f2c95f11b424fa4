/*
 * Runs an editor's set-up on its first show and ties its three buttons to the save and close
 * commands.
 */
#include "basedata/RecordEditor.h"

#include <QPushButton>

#include "core/Rights.h"

namespace basedata {

void RecordEditor::showEvent(QShowEvent* event) {
  ui::EditorForm::showEvent(event);
  if (m_shown) return;
  // Set before FormShow, so that a show event arriving during the set-up, or after a later hide,
  // does not run it again.
  m_shown = true;
  FormShow();
}

void RecordEditor::ConnectRecordButtons() {
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void RecordEditor::EnableSaveButtons(const QString& addRight, const QString& modifyRight) {
  BitBtn1->setEnabled(core::HasRight(addRight));
  BitBtn2->setEnabled(core::HasRight(modifyRight));
}

}  // namespace basedata

#include "moc_RecordEditor.cpp"
