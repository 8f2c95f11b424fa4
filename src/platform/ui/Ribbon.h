#pragma once
// The main window's menu as a ribbon: an application button with its menu,
// tabs, and on each tab groups of large tool buttons. Every command is a
// QAction whose objectName is the command's name, so it can be found,
// triggered, enabled and disabled by name.
#include <QHash>
#include <QIcon>
#include <QList>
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

  // Adds a tab (once per caption) and returns its index.
  int AddTab(const QString& caption);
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

 signals:
  void CommandTriggered(const QString& name);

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

  QToolButton* m_appButton;
  QMenu* m_appMenu;
  QTabBar* m_tabs;
  QStackedWidget* m_pages;
  QList<QString> m_tabCaptions;
  std::deque<Page> m_pageList;
  QHash<QString, QAction*> m_commands;
  QHash<QString, QToolButton*> m_buttons;
};

}  // namespace plat::ui
