#pragma once
// The start page's browser: shows the generated local page and turns a click
// on one of its command links into a command. It never navigates anywhere.
#include <QSet>
#include <QTextBrowser>

namespace plat::ui {

// The command a link target names: the text after its last "\", ":" or "/";
// empty when that name contains "html" (a page, not a command).
QString NavigationCommand(const QString& target);

class StartPageView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit StartPageView(QWidget* parent = nullptr);

  // Names that Command is emitted for; any other link does nothing.
  void SetCommands(const QStringList& commands);
  // Loads the page file; its folder serves the style sheet and pictures.
  void ShowPage(const QString& path);
  // Handles one link target as a click does; returns the command emitted, or "".
  QString Dispatch(const QString& target);

 signals:
  void Command(const QString& name);

 private:
  QSet<QString> m_commands;
};

}  // namespace plat::ui
