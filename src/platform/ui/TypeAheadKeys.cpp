/*
 * While a hold is on, an application-wide event filter swallows the typing keys aimed at one
 * window and queues them in m_kept. Replay ends the hold and SendKept sends them on as new key
 * events, trying again by timer while a wait overlay blocks the window; Drop ends it and empties
 * the queue. FollowSaveButton ties Hold and Drop to a save button but does not call Replay, so the
 * code that finishes the save has to.
 */
#include "platform/ui/TypeAheadKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/OverlayInputFilter.h"
#include "platform/ui/WaitOverlay.h"

namespace plat::ui {

TypeAheadKeys::TypeAheadKeys(QWidget* window) : QObject(window), m_window(window) {
  m_retry.setSingleShot(true);
  m_retry.setInterval(10);
  connect(&m_retry, &QTimer::timeout, this, &TypeAheadKeys::SendKept);
}

TypeAheadKeys::~TypeAheadKeys() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TypeAheadKeys::Hold() {
  // A replay still waiting for an overlay is called off; its keys stay in the queue, ahead of
  // those typed from now on.
  m_retry.stop();
  if (m_holding) return;
  m_holding = true;
  // Ahead of every other filter of the application (the overlay's, which
  // eats keys, is made first), so that no key to keep is taken before it.
  OverlayInputFilter::EnsureInstalled();
  QCoreApplication* app = QCoreApplication::instance();
  // Qt runs the filter installed last first, so it is taken out and put in again to get to the
  // front.
  app->removeEventFilter(this);
  app->installEventFilter(this);
}

void TypeAheadKeys::Replay() {
  if (!m_holding) return;
  m_holding = false;
  QCoreApplication::instance()->removeEventFilter(this);
  SendKept();
}

void TypeAheadKeys::Drop() {
  m_holding = false;
  m_retry.stop();
  m_kept.clear();
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TypeAheadKeys::Kept(const QKeyEvent& key) {
  // Shift is not tested, so capitals and Shift+Tab are kept.
  if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::NoModifier)
    return false;
  switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      break;
  }
  const QString text = key.text();
  // Keys such as Esc or F5 give empty or unprintable text and are let through.
  return !text.isEmpty() && text.front().isPrint();
}

bool TypeAheadKeys::Inside(QObject* watched) const {
  // Key events also pass through objects that are not widgets, such as the native window; the type
  // test must come before the cast below.
  if (m_window.isNull() || !watched->isWidgetType()) return false;
  const auto* widget = static_cast<QWidget*>(watched);
  return widget == m_window || m_window->isAncestorOf(widget);
}

bool TypeAheadKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // m_sending lets the replayed events through to their field.
  if (!m_holding || m_sending ||
      (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
    return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!Kept(*key) || !Inside(watched)) return false;
  // Taken at its first delivery, it goes on to no parent and no inner widget.
  if (type == QEvent::KeyPress) m_kept.push_back({key->key(), key->modifiers(), key->text()});
  // Accepting a ShortcutOverride stops the key from firing a shortcut, and it then comes again as
  // a KeyPress. Only that press is queued, so one keystroke is stored once.
  event->accept();
  return true;
}

void TypeAheadKeys::SendKept() {
  if (m_holding || m_window.isNull()) return;
  if (WaitOverlay::BlocksInput(m_window)) {
    // The timer calls SendKept again after 10 ms, until the overlay no longer blocks the window or
    // Hold or Drop stops it.
    m_retry.start();
    return;
  }
  m_sending = true;
  // A replayed key may itself press save and start a new hold; the loop then stops and the
  // remaining keys wait for the next Replay.
  while (!m_kept.isEmpty() && !m_holding && !m_window.isNull()) {
    // The key leaves the queue before it is sent, so a nested call cannot send it twice.
    const Key key = m_kept.takeFirst();
    // Where the form put the focus; the keys of a window that lost it have no field to go to.
    QWidget* target = m_window->window()->focusWidget();
    if (target == nullptr || !Inside(target)) {
      m_kept.clear();
      break;
    }
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
    QCoreApplication::sendEvent(target, &release);
  }
  m_sending = false;
}

void TypeAheadKeys::FollowSaveButton(QAbstractButton* save, std::function<void()> click,
                                     std::function<bool()> saving) {
  connect(save, &QAbstractButton::pressed, this, &TypeAheadKeys::Hold);
  connect(save, &QAbstractButton::clicked, this, [this, click, saving] {
    click();
    if (!saving()) Drop();
  });
  connect(save, &QAbstractButton::released, this, [this, saving] {
    // The button emits released before clicked. Asking saving() at once would find no save yet and
    // drop the keys, so the question waits for the next turn of the event loop.
    QTimer::singleShot(0, this, [this, saving] {
      if (!saving()) Drop();
    });
  });
}

}  // namespace plat::ui

#include "moc_TypeAheadKeys.cpp"
