#pragma once
// The popup menu of a list grid: "刷新" (F5) first, then the commands its
// window adds. The shortcuts work while the grid has the focus.
#include <QMenu>
#include <functional>

namespace plat::ui {

// The hint of a grid with a popup menu.
inline constexpr char16_t kGridMoreActionsHint[] = u"单击右键更多操作......";

class GridPopupMenu : public QMenu {
  Q_OBJECT

 public:
  // shortcutOwner: the widget (the grid) whose focus enables the shortcuts.
  explicit GridPopupMenu(QWidget* shortcutOwner);

  QAction* RefreshAction() const { return m_refresh; }
  // A command of the window, after the ones added before it.
  QAction* AddCommand(const QString& text, std::function<void()> run, const QKeySequence& shortcut = {});
  QAction* AddSeparator();

 signals:
  void refreshRequested();

 private:
  QWidget* m_owner;
  QAction* m_refresh;
};

}  // namespace plat::ui
