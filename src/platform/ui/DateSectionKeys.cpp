#include "platform/ui/DateSectionKeys.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

namespace plat::ui {
namespace {

// The box a key goes to: the box itself or the line edit inside it.
QDateTimeEdit* BoxOf(QObject* watched) {
  if (auto* box = qobject_cast<QDateTimeEdit*>(watched)) return box;
  return watched->parent() != nullptr ? qobject_cast<QDateTimeEdit*>(watched->parent()) : nullptr;
}

// A key that moves on to the next part: Tab, or a separator such as "-", "/" or ".".
bool MovesOn(const QKeyEvent& key) {
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  if (key.key() == Qt::Key_Tab) return true;
  const QString text = key.text();
  return text.size() == 1 && text[0].isPunct();
}

// The part of the box's text at `position`: the parts are the runs of digits,
// the separators between them belong to the part after them.
int SectionAtPosition(const QString& text, int position, int sections) {
  int section = 0;
  for (int i = 0; i < position && i < text.size(); ++i) {
    if (!text[i].isDigit() && i > 0 && text[i - 1].isDigit()) ++section;
  }
  return qBound(0, section, sections - 1);
}

// A digit typed over a selection of more than one part (Ctrl+A, a drag, Shift
// and the arrows) starts the date typed over it: the first part selected is
// selected alone, so that the digits fill it and the parts after it as when
// the box was entered by Tab. The box itself would keep every part but the
// one it last stood in, and the year typed would be lost without a word.
void SelectFirstPartOfSelection(QDateTimeEdit* box) {
  const QLineEdit* line = box->findChild<QLineEdit*>();
  if (line == nullptr || !line->hasSelectedText()) return;
  const QString shown = line->text();
  const int first = SectionAtPosition(shown, line->selectionStart(), box->sectionCount());
  const int last = SectionAtPosition(shown, line->selectionEnd(), box->sectionCount());
  if (first == last) return;  // inside one part: the box's own way
  box->setCurrentSectionIndex(first);
  box->setSelectedSection(box->sectionAt(first));
}

}  // namespace

void DateSectionKeys::Install(QCoreApplication& app) {
  if (app.findChild<DateSectionKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  app.installEventFilter(new DateSectionKeys(&app));
}

bool DateSectionKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::FocusOut) {
    if (!m_box.isNull() && BoxOf(watched) == m_box) m_box.clear();
    return false;
  }
  if (type != QEvent::KeyPress) return false;
  QDateTimeEdit* box = BoxOf(watched);
  if (box == nullptr) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // The box's part moved with the last digit: it jumped by itself.
  const bool jumped = box == m_box && box->currentSectionIndex() != m_sectionBefore;
  if (key->text().size() == 1 && key->text()[0].isDigit()) {
    SelectFirstPartOfSelection(box);
    m_box = box;
    m_sectionBefore = box->currentSectionIndex();
    return false;
  }
  // A key press goes to the line edit and then to the box: only its first delivery counts.
  if (box != watched && watched->parent() == box) return false;
  m_box.clear();
  return jumped && MovesOn(*key);
}

}  // namespace plat::ui

#include "moc_DateSectionKeys.cpp"
