/*
 * Builds the ribbon's widgets and keeps the registers through which its tabs and commands are
 * found. A tab has the same index in the tab bar, the page stack, m_tabCaptions and m_pageList,
 * and AddTab, which extends all four, keeps them in step. Adding a button makes a QAction under
 * the command's name, creates the tab and groups if need be, and hangs a tool button on the
 * action. However an action is triggered, by button, menu, shortcut or Trigger, it comes out as
 * CommandTriggered with that name.
 */
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/RibbonIcon.h"

namespace plat::ui {
namespace {

constexpr int kIconSide = 32;
const QColor kPageColor(0xF5, 0xF9, 0xFF);
const QColor kFrameColor(0xC5, 0xD6, 0xEC);

// The families are tried in order and the first one installed is used. Size and weight stay those
// of the given font.
QFont RibbonFont(QFont font) {
  font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC")});
  return font;
}

// The caption, and the shortcut when the command has one: "离开锁定 (F12)".
void ShowShortcutInTip(QAction* action) {
  // Unless set separately, iconText is the action's text without its & marks, so the tip shows a
  // clean caption.
  QString tip = action->iconText();
  if (!action->shortcut().isEmpty()) {
    tip += QStringLiteral(" (%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
  }
  // Setting the tip makes the action emit changed, which MakeAction connects back to this
  // function. The nested run finds the tip already equal and stops there.
  if (action->toolTip() != tip) action->setToolTip(tip);
}

}  // namespace

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dxRibbon1"));
  setFont(RibbonFont(font()));

  m_appMenu = new QMenu(this);
  m_appMenu->setObjectName(QStringLiteral("dxBarApplicationMenu1"));
  m_appButton = new QToolButton(this);
  m_appButton->setObjectName(QStringLiteral("ApplicationButton"));
  m_appButton->setText(QStringLiteral("系统"));
  m_appButton->setMenu(m_appMenu);
  m_appButton->setPopupMode(QToolButton::InstantPopup);
  m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_appButton->setAutoFillBackground(true);
  QPalette appPalette = m_appButton->palette();
  appPalette.setColor(QPalette::Button, QColor(0x18, 0x90, 0xFF));
  appPalette.setColor(QPalette::ButtonText, Qt::white);
  m_appButton->setPalette(appPalette);
  m_appButton->setMinimumWidth(64);

  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
  m_tabs->setDrawBase(false);
  m_tabs->setExpanding(false);

  m_pages = new QStackedWidget(this);
  m_pages->setObjectName(QStringLiteral("RibbonPages"));
  m_pages->setAutoFillBackground(true);
  QPalette pagePalette = m_pages->palette();
  pagePalette.setColor(QPalette::Window, kPageColor);
  m_pages->setPalette(pagePalette);
  m_pages->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(4);
  top->addWidget(m_appButton);
  top->addWidget(m_tabs);
  top->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top);
  layout->addWidget(m_pages);

  // Indexes are passed on unchanged, which works only while tabs and pages are added in the same
  // order.
  connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
  // A QMenu does not show its actions' tooltips by default, and the shortcut is named there.
  m_appMenu->setToolTipsVisible(true);
  // Alt alone, F10 and the keys inside the ribbon reach it wherever the focus is in its window.
  qApp->installEventFilter(this);
}

// The plain caption identifies the tab, while the bar shows it with the letter: "基础数据" with J is
// shown as "基础数据(&J)". Asking again for a known caption without a letter leaves the shown text
// alone, so PageOf does not drop a letter given earlier.
int Ribbon::AddTab(const QString& caption, QChar key) {
  const int existing = static_cast<int>(m_tabCaptions.indexOf(caption));
  if (existing >= 0) {
    if (!key.isNull()) m_tabs->setTabText(existing, QStringLiteral("%1(&%2)").arg(caption, key));
    return existing;
  }
  auto* page = new QWidget(m_pages);
  page->setObjectName(caption);
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(4, 3, 4, 3);
  layout->setSpacing(0);
  // This stretch stays the last item of the row and pushes the groups to the left. AddLargeButton
  // inserts in front of it.
  layout->addStretch();
  m_pages->addWidget(page);
  // Appending to a deque leaves references to its elements valid, so a Page& from PageOf survives
  // the adding of further tabs.
  m_pageList.push_back(Page{page, layout, {}, {}});
  m_tabCaptions.append(caption);
  // The bar comes after the page: adding the first tab emits currentChanged, and the page with
  // that index is then already in the stack.
  m_tabs->addTab(key.isNull() ? caption : QStringLiteral("%1(&%2)").arg(caption, key));
  return static_cast<int>(m_tabCaptions.size()) - 1;
}

// Creates the tab when the caption is new. The const lookups search m_tabCaptions themselves and
// so never add one.
Ribbon::Page& Ribbon::PageOf(const QString& tab) {
  Page& page = m_pageList[AddTab(tab)];
  return page;
}

// Names should be unique: a second action under the same name replaces the first in m_commands,
// and Command then finds only the newer one. A null icon is replaced by a drawn tile.
QAction* Ribbon::MakeAction(const QString& name, const QString& caption, const QIcon& icon) {
  auto* action = new QAction(icon.isNull() ? MakeCommandIcon(name, caption, kIconSide) : icon, caption, this);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, name] { emit CommandTriggered(name); });
  ShowShortcutInTip(action);
  // A shortcut or caption set later reaches the tip through this connection.
  connect(action, &QAction::changed, this, [action] { ShowShortcutInTip(action); });
  m_commands.insert(name, action);
  return action;
}

// Group numbers count from 0 and must not be negative. Asking for group 2 on a new tab creates
// groups 0, 1 and 2, and the first two stay empty until they get buttons.
QToolButton* Ribbon::AddLargeButton(const QString& tab, int group, const QString& name, QAction* action) {
  Page& page = PageOf(tab);
  while (page.groups.size() <= group) {
    // A group is a framed row of buttons; the frame's right edge separates it from the next.
    auto* frame = new QFrame(page.widget);
    frame->setObjectName(QStringLiteral("%1_group%2").arg(tab).arg(page.groups.size()));
    frame->setFrameStyle(QFrame::NoFrame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(1);
    auto* line = new QFrame(page.widget);
    line->setFrameStyle(QFrame::VLine | QFrame::Plain);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::WindowText, kFrameColor);
    line->setPalette(linePalette);
    // With only the stretch in the row the count is 1, so the frame goes to 0 and its line to 1.
    // The next group then finds a count of 3 and starts at 2.
    const int at = page.layout->count() - 1;  // before the closing stretch
    page.layout->insertWidget(at, frame);
    page.layout->insertWidget(at + 1, line);
    // groups and names grow together, so one group number serves both.
    page.groups.append(row);
    page.names.append(QStringList());
  }
  auto* button = new QToolButton(page.widget);
  // The event filter looks a focused button up in m_buttons by this name, so it must equal the key
  // used below.
  button->setObjectName(name);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(kIconSide, kIconSide));
  button->setAutoRaise(true);
  button->setMinimumWidth(56);
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  page.groups[group]->addWidget(button);
  // Kept in the order of the buttons, since GroupCommands and the arrow keys read left to right
  // from this list.
  page.names[group].append(name);
  m_buttons.insert(name, button);
  return button;
}

QAction* Ribbon::AddButton(const QString& tab, int group, const QString& name, const QString& caption,
                           const QIcon& icon) {
  QAction* action = MakeAction(name, caption, icon);
  AddLargeButton(tab, group, name, action);
  return action;
}

QMenu* Ribbon::AddDropDown(const QString& tab, int group, const QString& name, const QString& caption,
                           const QIcon& icon) {
  auto* menu = new QMenu(caption, this);
  menu->setObjectName(name + QStringLiteral("_menu"));
  QAction* action = MakeAction(name, caption, icon);
  // The menu hangs on the action, not the button, which is why the keyboard code also asks
  // defaultAction() for a menu.
  action->setMenu(menu);
  QToolButton* button = AddLargeButton(tab, group, name, action);
  // A press anywhere on the button opens the menu. RunFromKeys checks this mode to choose between
  // opening and clicking.
  button->setPopupMode(QToolButton::InstantPopup);
  return menu;
}

// The command gets no button of its own: ButtonOf gives null for it and GroupCommands lists only
// the drop-down.
QAction* Ribbon::AddMenuCommand(QMenu* menu, const QString& name, const QString& caption, const QIcon& icon) {
  QAction* action = MakeAction(name, caption, icon);
  menu->addAction(action);
  return action;
}

void Ribbon::SetApplicationButtonText(const QString& text) { m_appButton->setText(text); }

// Null for an unknown name.
QAction* Ribbon::Command(const QString& name) const { return m_commands.value(name); }

bool Ribbon::Trigger(const QString& name) {
  QAction* action = Command(name);
  if (action == nullptr || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

// Buttons and menu entries showing the action follow its state. An unknown name is ignored.
void Ribbon::SetCommandEnabled(const QString& name, bool enabled) {
  if (QAction* action = Command(name)) action->setEnabled(enabled);
}

QStringList Ribbon::TabCaptions() const { return m_tabCaptions; }

// -1 while there are no tabs.
int Ribbon::CurrentTab() const { return m_tabs->currentIndex(); }

// The page follows through the bar's currentChanged signal.
void Ribbon::SetCurrentTab(int index) { m_tabs->setCurrentIndex(index); }

int Ribbon::GroupCount(const QString& tab) const {
  const qsizetype index = m_tabCaptions.indexOf(tab);
  return index < 0 ? 0 : static_cast<int>(m_pageList[index].groups.size());
}

QStringList Ribbon::GroupCommands(const QString& tab, int group) const {
  const qsizetype index = m_tabCaptions.indexOf(tab);
  if (index < 0 || group < 0 || group >= m_pageList[index].names.size()) return {};
  return m_pageList[index].names[group];
}

QToolButton* Ribbon::ButtonOf(const QString& name) const { return m_buttons.value(name); }

}  // namespace plat::ui

#include "moc_Ribbon.cpp"
