/*
 * Builds the grid's menu with the refresh command first and lets windows append their own, each
 * running a callback when triggered.
 */
#include "platform/grid/GridPopupMenu.h"

namespace plat::ui {

GridPopupMenu::GridPopupMenu(QWidget* shortcutOwner) : QMenu(shortcutOwner), m_owner(shortcutOwner) {
  setObjectName(QStringLiteral("AutoResfreshPop1"));
  m_refresh = AddCommand(
      QStringLiteral("刷新"), [this] { emit refreshRequested(); }, QKeySequence(Qt::Key_F5));
  m_refresh->setObjectName(QStringLiteral("N6"));
}

QAction* GridPopupMenu::AddCommand(const QString& text, std::function<void()> run,
                                   const QKeySequence& shortcut) {
  QAction* action = addAction(text);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // Limits the key to times when the owner or one of its children has the focus, so two grids in
    // one window can both use F5.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_owner->addAction(action);  // the shortcut works without the menu open
  }
  connect(action, &QAction::triggered, this, [run = std::move(run)] {
    if (run) run();
  });
  return action;
}

QAction* GridPopupMenu::AddSeparator() { return addSeparator(); }

}  // namespace plat::ui

#include "moc_GridPopupMenu.cpp"
