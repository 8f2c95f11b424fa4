/*
 * Looks for the active modal window every 50 ms, records each new one and closes it, so that a
 * command waiting in a modal event loop can return. Poll decides when to act, wait or give up, and
 * Act chooses between a button and Esc. Clicks and keys are queued, so Poll has returned before
 * the window reacts to them. Callers collect the results with TakeSeen and TakeStuck, which also
 * empty the lists.
 */
#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include "platform/ui/WorkerRegistry.h"

namespace walktest {
namespace {

// How long a modal window gets to close after an action before the next try.
constexpr int kRetryMs = 3000;
constexpr int kAttempts = 3;

}  // namespace

ModalWatcher::ModalWatcher(QObject* parent) : QObject(parent) {
  m_timer.setInterval(50);
  connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Poll);
  m_timer.start();
}

QList<ModalSeen> ModalWatcher::TakeSeen() { return std::exchange(m_seen, {}); }

QStringList ModalWatcher::TakeStuck() { return std::exchange(m_stuck, {}); }

// One list serves all watchers, and a title is added at each attempt, so it can occur more than
// once.
QStringList& ModalWatcher::WithoutExitButton() {
  static QStringList windows;
  return windows;
}

QAbstractButton* ModalWatcher::ExitButton(QWidget* window) {
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    QString text = button->text();
    text.remove(QStringLiteral("(&C)"));
    if ((text == QStringLiteral("退出") || text == QStringLiteral("取消退出")) &&
        button->isVisibleTo(window) && button->isEnabled()) {
      return button;
    }
  }
  return nullptr;
}

void ModalWatcher::PressEscape(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  // isAncestorOf is false for the widget itself, hence the separate comparison with the window.
  QWidget* target = focus != nullptr && (focus == window || window->isAncestorOf(focus)) ? focus : window;
  QTest::keyClick(target, Qt::Key_Escape);
}

void ModalWatcher::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // A window that loads on workers is closed once it has loaded.
  if (plat::ui::WorkerRegistry::Running() > 0) return;
  if (modal != m_current) {
    m_current = modal;
    m_attempts = 0;
    auto* box = qobject_cast<QMessageBox*>(modal);
    m_seen.append({QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(),
                   box != nullptr ? AsRead(box->text()) : QString(), box != nullptr});
    if (m_onShown) m_onShown(modal);
  } else if (m_sinceAct.elapsed() < kRetryMs) {
    return;
  }
  // With three attempts 3000 ms apart, a window first handled at 0 s is tried again at about 3 s
  // and 6 s and reported as stuck at about 9 s.
  if (++m_attempts > kAttempts) {
    m_stuck << QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"") +
                   modal->windowTitle() + QLatin1Char('"');
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    // If the window is still up at the next poll, it counts as new: it is recorded again and gets
    // three fresh attempts.
    m_current = nullptr;
    return;
  }
  m_sinceAct.start();
  Act(modal);
}

// Drops word joiners and turns no-break spaces into plain ones, since these invisible differences
// would make the lookup in m_answers miss.
QString ModalWatcher::AsRead(QString shown) {
  shown.remove(QChar(0x2060));
  shown.replace(QChar(0x00A0), QLatin1Char(' '));
  return shown;
}

void ModalWatcher::Act(QWidget* modal) {
  QPointer<QWidget> target(modal);
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    // A box without a prepared answer, or without a button of exactly that caption, falls through
    // to Esc.
    const QString caption = m_answers.value(AsRead(box->text()));
    for (QAbstractButton* button : box->buttons()) {
      if (!caption.isEmpty() && button->text() == caption) {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return;
      }
    }
  } else if (m_closeBy == CloseBy::ExitButton) {
    if (QAbstractButton* exit = ExitButton(modal)) {
      QMetaObject::invokeMethod(exit, &QAbstractButton::click, Qt::QueuedConnection);
      return;
    }
    WithoutExitButton() << modal->windowTitle();
  }
  // The window may be destroyed before the queued call runs; the QPointer is then null and no key
  // is sent.
  QMetaObject::invokeMethod(
      this,
      [target] {
        if (target) PressEscape(target);
      },
      Qt::QueuedConnection);
}

}  // namespace walktest

#include "moc_ModalWatcher.cpp"
