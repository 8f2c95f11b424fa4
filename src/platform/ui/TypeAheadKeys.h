#pragma once
// The keys a cashier types into a window while its form is saved and made
// new: kept from the moment the save is pressed, then handed, in the order
// typed, to the field the new form puts the focus in. Without it a digit
// typed right after 保存 went into the old form (and was wiped with it) or
// into the wait overlay, and the next amount lost its first digits.
//
// Kept are the keys that type or move between fields: characters without
// Ctrl, Alt or Meta, Backspace, Delete, Tab, Shift+Tab and Enter. Any other
// key (Esc, the function keys, short-cuts) goes where it goes without a hold.
// GUI thread only.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace plat::ui {

class TypeAheadKeys : public QObject {
  Q_OBJECT
 public:
  // Keys aimed at `window` or a widget inside it.
  explicit TypeAheadKeys(QWidget* window);
  ~TypeAheadKeys() override;

  // From now on the keys are kept (again: nothing when already holding).
  void Hold();
  // The hold ends: the kept keys go, one after the other, to the focused
  // widget of the window as soon as no wait overlay covers it.
  void Replay();
  // The hold ends and what was kept is dropped (the form stays as it was:
  // what was typed for a next form has no form to go to).
  void Drop();
  bool Holding() const { return m_holding; }
  // A form's save button: its press starts the hold (Alt+S presses it a
  // moment before it clicks), its click runs `click`, and a click or a
  // release that leaves `saving` false (refused, not asked for, released
  // without a click) drops what was kept.
  void FollowSaveButton(QAbstractButton* save, std::function<void()> click, std::function<bool()> saving);
  int KeptCount() const { return int(m_kept.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  static bool Kept(const QKeyEvent& key);
  bool Inside(QObject* watched) const;
  void SendKept();

  QPointer<QWidget> m_window;
  QList<Key> m_kept;
  QTimer m_retry;  // waits while an overlay still covers the window
  bool m_holding = false;
  bool m_sending = false;
};

}  // namespace plat::ui
