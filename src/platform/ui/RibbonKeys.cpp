// The ribbon by keyboard, as a desktop program's menu bar: Alt alone or F10
// to the tabs, the arrows and Enter to a command, Esc back.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include "platform/ui/Ribbon.h"
#include "platform/ui/WaitOverlay.h"

namespace plat::ui {
namespace {

// Space counts as Enter here, as on a push button.
bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

}  // namespace

// Only a widget outside the ribbon is remembered, so a call while the focus is already on a tab or
// button does not lose the way back.
void Ribbon::EnterKeys() {
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && !isAncestorOf(focus)) m_returnFocus = focus;
  m_tabs->setFocus(Qt::ShortcutFocusReason);
}

// Does nothing once the focus is outside the ribbon, so a window opened by a command keeps it. The
// remembered widget must still exist, be visible and be in this window; otherwise the focus is
// just taken off the ribbon.
void Ribbon::LeaveKeys() {
  if (!HasKeyFocus()) return;
  if (!m_returnFocus.isNull() && m_returnFocus->isVisible() && m_returnFocus->window() == window()) {
    m_returnFocus->setFocus(Qt::ShortcutFocusReason);
  } else if (QWidget* focus = QApplication::focusWidget()) {
    focus->clearFocus();
  }
  m_returnFocus.clear();
}

bool Ribbon::HasKeyFocus() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && isAncestorOf(focus);
}

// The filter sits on the whole application and sees events for other windows and for objects that
// are not widgets, so both are sorted out here. The type check also makes the cast valid.
bool Ribbon::InMyWindow(QObject* watched) const {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return isVisible() && widget->window() == window() && !WaitOverlay::BlocksInput(widget);
}

QList<QToolButton*> Ribbon::PageButtons() const {
  QList<QToolButton*> buttons;
  const int tab = m_tabs->currentIndex();
  if (tab < 0 || tab >= static_cast<int>(m_pageList.size())) return buttons;
  for (const QStringList& group : m_pageList[tab].names) {
    for (const QString& name : group) {
      QToolButton* button = m_buttons.value(name);
      // isVisibleTo looks only at hiding below m_pages, so the answer does not depend on the
      // window being shown.
      if (button != nullptr && button->isEnabled() && button->isVisibleTo(m_pages)) buttons << button;
    }
  }
  return buttons;
}

void Ribbon::FocusButton(QToolButton* button) {
  if (button != nullptr) button->setFocus(Qt::TabFocusReason);
}

// True means the key is used up, false leaves it to the tab bar, as with Right. Down on a tab with
// no enabled button is used up too, and the focus stays.
bool Ribbon::TabsKey(int key) {
  switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const QList<QToolButton*> buttons = PageButtons();
      if (!buttons.isEmpty()) FocusButton(buttons.first());
      return true;
    }
    case Qt::Key_Left:
      // On tab 2 the bar itself goes to tab 1; on tab 0 the focus moves on to the application
      // button.
      if (m_tabs->currentIndex() > 0) return false;  // the tab bar moves itself
      m_appButton->setFocus(Qt::TabFocusReason);
      return true;
    case Qt::Key_Escape:
      LeaveKeys();
      return true;
    default:
      return false;
  }
}

bool Ribbon::ButtonKey(QToolButton* button, int key) {
  if (button == m_appButton) {
    if (key == Qt::Key_Right) {
      m_tabs->setFocus(Qt::TabFocusReason);
    } else if (IsEnterKey(key) || key == Qt::Key_Down) {
      m_appButton->showMenu();
    } else if (key == Qt::Key_Escape) {
      LeaveKeys();
    } else if (key != Qt::Key_Left && key != Qt::Key_Up) {  // a button's own arrows would leave the ribbon
      return false;
    }
    return true;
  }
  const QList<QToolButton*> buttons = PageButtons();
  // -1 if the button is not among the enabled ones, and Left and Right then do nothing. They also
  // stop at the ends: with three buttons, Right at position 2 finds 3 < 3 false.
  const qsizetype at = buttons.indexOf(button);
  switch (key) {
    case Qt::Key_Left:
      if (at > 0) FocusButton(buttons[at - 1]);
      return true;
    case Qt::Key_Right:
      if (at >= 0 && at + 1 < buttons.size()) FocusButton(buttons[at + 1]);
      return true;
    case Qt::Key_Up:
      m_tabs->setFocus(Qt::TabFocusReason);
      return true;
    case Qt::Key_Escape:
      LeaveKeys();
      return true;
    case Qt::Key_Down:
      // Without a menu Down is swallowed, so that the button's own arrow handling does not move
      // the focus; with one it opens the menu as Enter does.
      if (button->menu() == nullptr && button->defaultAction()->menu() == nullptr) return true;
      [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      RunFromKeys(button);
      return true;
    default:
      return false;
  }
}

// showMenu returns only after the menu has closed, and click runs the command at once, so ran is
// settled by the time it is read. A menu dismissed without a choice leaves it false and the focus
// on the button.
void Ribbon::RunFromKeys(QToolButton* button) {
  bool ran = false;
  const QMetaObject::Connection watch =
      connect(this, &Ribbon::CommandTriggered, this, [&ran] { ran = true; });
  if (button->popupMode() == QToolButton::InstantPopup &&
      (button->menu() != nullptr || button->defaultAction()->menu() != nullptr)) {
    button->showMenu();
  } else {
    button->click();
  }
  // The lambda refers to the local ran, so the connection must not outlive this call.
  disconnect(watch);
  // As a menu closes after its command: the focus goes back unless the
  // command's window has taken it.
  if (ran) LeaveKeys();
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!InMyWindow(watched)) return false;
      // Set afresh by each key press, so another key after Alt cancels it. The Alt press may
      // already carry the Alt modifier, which is masked out; Ctrl or Shift held with it means it
      // is not alone.
      m_altAlone = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == 0;
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
        if (HasKeyFocus()) {
          LeaveKeys();
        } else {
          EnterKeys();
        }
        return true;
      }
      // Keypad arrows carry the keypad modifier and still count. Keys with other modifiers go on
      // to the widget.
      if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
      if (watched == m_tabs) return TabsKey(key->key());
      if (auto* button = qobject_cast<QToolButton*>(watched)) {
        // The pointer is compared as well, so a tool button elsewhere in the window that has the
        // same object name is not taken for a ribbon button.
        if (button == m_appButton || m_buttons.value(button->objectName()) == button) {
          return ButtonKey(button, key->key());
        }
      }
      return false;
    }
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Alt || !m_altAlone || !InMyWindow(watched)) return false;
      // Cleared before the switch: a release the widget ignores is passed to its parents and meets
      // this filter again, and it must not toggle the focus twice.
      m_altAlone = false;
      if (HasKeyFocus()) {
        LeaveKeys();
      } else {
        EnterKeys();
      }
      return false;
    }
    case QEvent::ShortcutOverride:
      // Alt and a letter is a shortcut, whose key press never comes.
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt) m_altAlone = false;
      return false;
    case QEvent::MouseButtonPress:
      // Alt held for a click is not Alt alone, so its release leaves the focus where it is.
      m_altAlone = false;
      return false;
    case QEvent::Shortcut:
      // Alt and a tab's letter: the tab comes forward with the focus on it.
      if (watched == m_tabs) EnterKeys();
      // The event goes on to the tab bar, which does the change of tab itself.
      return false;
    default:
      return false;
  }
}

}  // namespace plat::ui
