#include "platform/ui/DateSectionKeys.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>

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
