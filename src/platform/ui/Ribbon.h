#pragma once
// The main window's menu as a ribbon: an application button with its menu,
// tabs, and on each tab groups of large tool buttons. Every command is a
// QAction whose objectName is the command's name, so it can be found,
// triggered, enabled and disabled by name.
//
// The keyboard reaches it as a desktop program's menus: Alt alone or F10 puts
// the focus on the tabs (and again gives it back), Left and Right change the
// tab, Down or Enter go into the tab's commands, Left and Right move between
// them, Enter, Space or Down run one (or open its drop-down), Up goes back to
// the tabs and Esc gives the focus back to where it was. A tab with a letter
// comes forward with Alt and that letter. A command with a shortcut names it
// in its tooltip.
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <deque>

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QHBoxLayout;

namespace plat::ui {

class Ribbon : public QWidget {
  Q_OBJECT
 public:
  explicit Ribbon(QWidget* parent = nullptr);

  // Adds a tab (once per caption) and returns its index; a `key` letter is
  // shown after the caption ("基础数据(J)") and brings the tab forward with Alt.
  int AddTab(const QString& caption, QChar key = QChar());
  // A large button at the end of group `group` (0-based, made on demand) of `tab`.
  QAction* AddButton(const QString& tab, int group, const QString& name, const QString& caption,
                     const QIcon& icon = QIcon());
  // A large drop-down button; the commands go into the returned menu with AddMenuCommand.
  QMenu* AddDropDown(const QString& tab, int group, const QString& name, const QString& caption,
                     const QIcon& icon = QIcon());
  QAction* AddMenuCommand(QMenu* menu, const QString& name, const QString& caption,
                          const QIcon& icon = QIcon());

  // The menu of the application button.
  QMenu* ApplicationMenu() const { return m_appMenu; }
  QToolButton* ApplicationButton() const { return m_appButton; }
  void SetApplicationButtonText(const QString& text);

  QAction* Command(const QString& name) const;
  // Runs an enabled command; false when the name is unknown or the command is disabled.
  bool Trigger(const QString& name);
  void SetCommandEnabled(const QString& name, bool enabled);

  QStringList TabCaptions() const;
  int CurrentTab() const;
  void SetCurrentTab(int index);
  int GroupCount(const QString& tab) const;
  // Names of the entries of one group in order (a drop-down counts as one entry).
  QStringList GroupCommands(const QString& tab, int group) const;
  // The button that shows a command of a tab.
  QToolButton* ButtonOf(const QString& name) const;

  // Puts the focus on the current tab, as Alt or F10 do; LeaveKeys gives it
  // back to the widget that had it before.
  void EnterKeys();
  void LeaveKeys();

 signals:
  void CommandTriggered(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page {
    QWidget* widget;
    QHBoxLayout* layout;
    QList<QHBoxLayout*> groups;
    QList<QStringList> names;
  };
  Page& PageOf(const QString& tab);
  QToolButton* AddLargeButton(const QString& tab, int group, const QString& name, QAction* action);
  QAction* MakeAction(const QString& name, const QString& caption, const QIcon& icon);
  bool InMyWindow(QObject* watched) const;
  bool HasKeyFocus() const;
  // The enabled buttons of the current tab, left to right.
  QList<QToolButton*> PageButtons() const;
  bool TabsKey(int key);
  bool ButtonKey(QToolButton* button, int key);
  void FocusButton(QToolButton* button);
  void RunFromKeys(QToolButton* button);

  QToolButton* m_appButton;
  QMenu* m_appMenu;
  QTabBar* m_tabs;
  QStackedWidget* m_pages;
  QList<QString> m_tabCaptions;
  std::deque<Page> m_pageList;
  QHash<QString, QAction*> m_commands;
  QHash<QString, QToolButton*> m_buttons;
  QPointer<QWidget> m_returnFocus;  // had the focus before the keyboard came to the ribbon
  bool m_altAlone = false;          // Alt is down and no other key came with it
};

}  // namespace plat::ui
