/*
 * Keeps a row of tabs and the windows of an MDI area in step, with caption text as the link
 * between the two. Control runs both ways: a new current tab goes through cxPageControl1Change to
 * BringToFront, and an activated window goes through SyncMdiTab to its tab. m_followingWindow
 * breaks that circle while the tab follows the window. A closing window reports through its
 * Closing signal, which drops it from m_children and removes its tab. Callers use AddChild first
 * and AddWindowTab second, since the latter reads the caption from the window shown.
 */
#include "platform/ui/MdiHost.h"

#include <QMdiArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "platform/ui/MdiChildWindow.h"

namespace plat::ui {
namespace {

// Holds back painting of a widget while windows are shuffled in front of it.
class UpdatesLocked {
 public:
  // The previous state is remembered instead of assuming true, so a lock taken while updates are
  // already off leaves them off when it ends.
  explicit UpdatesLocked(QWidget* widget) : m_widget(widget), m_was(widget->updatesEnabled()) {
    m_widget->setUpdatesEnabled(false);
  }
  ~UpdatesLocked() { m_widget->setUpdatesEnabled(m_was); }
  UpdatesLocked(const UpdatesLocked&) = delete;
  UpdatesLocked& operator=(const UpdatesLocked&) = delete;

 private:
  QWidget* m_widget;
  bool m_was;
};

}  // namespace

MdiHost::MdiHost(QWidget* parent) : QWidget(parent) {
  m_area = new QMdiArea(this);
  m_area->setObjectName(QStringLiteral("MdiArea"));
  m_area->setViewMode(QMdiArea::SubWindowView);
  m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QStringLiteral("cxPageControl1"));
  m_tabs->setExpanding(false);
  m_tabs->setDocumentMode(true);
  m_tabs->setUsesScrollButtons(true);
  m_tabs->setElideMode(Qt::ElideNone);
  QFont bold = m_tabs->font();
  bold.setBold(true);
  m_tabs->setFont(bold);

  // One button serves the whole strip. It starts hidden and without a tab; PlaceCloseButton moves
  // it to whichever tab is current.
  m_closeButton = new QToolButton(m_tabs);
  m_closeButton->setObjectName(QStringLiteral("TabCloseButton"));
  m_closeButton->setAutoRaise(true);
  m_closeButton->setText(QStringLiteral("×"));
  m_closeButton->setFixedSize(16, 16);
  m_closeButton->setFocusPolicy(Qt::NoFocus);
  m_closeButton->hide();
  connect(m_closeButton, &QToolButton::clicked, this, &MdiHost::cxPageControl1CanClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_area, 1);
  layout->addWidget(m_tabs);

  // Runs for clicks and for index changes made by code. The button moves even when
  // m_followingWindow is set; only the raising of the window is skipped then.
  connect(m_tabs, &QTabBar::currentChanged, this, [this] {
    PlaceCloseButton();
    cxPageControl1Change();
  });
  // The area also sends a null window when none is active, and the cast filters that out. A closed
  // frame can still exist until its deferred deletion, so Closed() is checked too.
  connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    if (auto* child = qobject_cast<MdiChildWindow*>(window); child != nullptr && !child->Closed()) {
      // The tab follows the window; it must not pull a window forward in turn.
      const bool was = std::exchange(m_followingWindow, true);
      SyncMdiTab(child->Caption(), true);
      m_followingWindow = was;
    }
  });
}

MdiChildWindow* MdiHost::AddChild(QWidget* form, const QSize& size) {
  auto* child = new MdiChildWindow(form);
  m_area->addSubWindow(child);
  // A window opened at the client size given stays inside the area as it is
  // now: one taller than the area would give it a scroll bar.
  if (size.isValid()) child->resize(m_area->isVisible() ? size.boundedTo(m_area->viewport()->size()) : size);
  // At the top left like the start page; the area's own placement would look
  // for free room and push a window as large as the client area off screen.
  child->move(0, 0);
  // Closing arrives while the frame still exists, so its caption can still be read to find the
  // tab. The window leaves m_children first, so that when removing the tab makes a neighbour
  // current, FirstChild no longer looks at it.
  connect(child, &MdiChildWindow::Closing, this, [this](MdiChildWindow* closing) {
    m_children.removeAll(closing);
    SyncMdiTab(closing->Caption(), false);
  });
  m_children.append(child);
  // Set before show(), so AddWindowTab has a window to fall back on if the area reports no current
  // one. The activation below normally finds no tab yet, and SyncMdiTab then simply returns.
  m_lastShown = child;
  child->show();
  m_area->setActiveSubWindow(child);
  return child;
}

bool MdiHost::ActivateOpenWindow(const QString& caption) {
  bool found = false;
  // The pinned window selects its own tab when it becomes active.
  if (caption != m_pinned || m_pinned.isEmpty()) {
    const int tab = FirstTab(caption);
    if (tab >= 0) {
      m_tabs->setCurrentIndex(tab);
      found = true;
    }
  }
  // Needed even after the tab was selected: if that tab was already current, no currentChanged was
  // sent and the window would stay minimised or covered.
  if (MdiChildWindow* child = FirstChild(caption)) {
    BringToFront(child);
    found = true;
  }
  return found;
}

void MdiHost::AddWindowTab() {
  auto* child = qobject_cast<MdiChildWindow*>(m_area->currentSubWindow());
  if (child == nullptr || child->Closed()) child = m_lastShown;
  if (child == nullptr) return;
  const int index = m_tabs->addTab(child->Caption());
  m_tabs->setCurrentIndex(index);
  PlaceCloseButton();
}

// With duplicate captions the leftmost tab is the one selected or removed. An unknown caption is
// ignored, which lets windows be activated before their tab has been added.
void MdiHost::SyncMdiTab(const QString& caption, bool activate) {
  const int tab = FirstTab(caption);
  if (tab < 0) return;
  if (activate) {
    m_tabs->setCurrentIndex(tab);
    return;
  }
  // The close button is ours: take it off before the tab bar deletes the tab's widgets.
  m_tabs->setTabButton(tab, QTabBar::RightSide, nullptr);
  m_tabs->removeTab(tab);
  PlaceCloseButton();
}

// Removes tabs only; the windows stay open. Removing a tab makes another one current, and the
// currentChanged handler puts the close button on it, so the button has to be taken off again on
// each pass.
void MdiHost::RemoveAllTabs() {
  while (m_tabs->count() > 0) {
    m_tabs->setTabButton(0, QTabBar::RightSide, nullptr);
    m_tabs->removeTab(0);
  }
  PlaceCloseButton();
}

void MdiHost::Cascade() { m_area->cascadeSubWindows(); }

void MdiHost::Tile() { m_area->tileSubWindows(); }

void MdiHost::ArrangeIcons() {
  // Minimised windows in one row along the bottom edge, in the order they were opened.
  int x = 0;
  const int bottom = m_area->viewport()->height();
  for (MdiChildWindow* child : Children()) {
    if (!child->isMinimized()) continue;
    // Positions run from the left without wrapping. With a viewport 600 high and two minimised
    // frames of 160 by 30, they land at (0, 570) and (160, 570).
    child->move(x, bottom - child->height());
    x += child->width();
  }
}

void MdiHost::CloseAll() {
  // Children() returns a separate list, so the Closing handler may remove entries from m_children
  // during the loop. Windows close newest first, and one that refuses its close simply stays open
  // with its tab.
  const QList<MdiChildWindow*> children = Children();
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    // The isEmpty test matters when no caption is pinned: a window without a title would otherwise
    // equal the empty m_pinned and be spared.
    if ((*it)->Caption() != m_pinned || m_pinned.isEmpty()) (*it)->close();
  }
}

void MdiHost::MinimizeAll() {
  const QList<MdiChildWindow*> children = Children();
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    if ((*it)->isMinimized()) continue;
    if ((*it)->Caption() != m_pinned || m_pinned.isEmpty()) (*it)->showMinimized();
  }
  if (m_pinned.isEmpty()) return;
  // If this changes the current tab, cxPageControl1Change also brings the pinned window to the
  // front.
  for (int i = 0; i < m_tabs->count(); ++i) {
    if (m_tabs->tabText(i) == m_pinned) m_tabs->setCurrentIndex(i);
  }
}

QStringList MdiHost::TabCaptions() const {
  QStringList captions;
  for (int i = 0; i < m_tabs->count(); ++i) captions << m_tabs->tabText(i);
  return captions;
}

QList<MdiChildWindow*> MdiHost::Children() const {
  QList<MdiChildWindow*> children;
  for (const QPointer<MdiChildWindow>& child : m_children) {
    // A QPointer turns null once its window is deleted, and Closed() covers the time between an
    // accepted close and that deletion.
    if (!child.isNull() && !child->Closed()) children << child.data();
  }
  return children;
}

MdiChildWindow* MdiHost::ActiveChild() const {
  // currentSubWindow still names a window when the application itself has lost activation, where
  // activeSubWindow would give null.
  auto* child = qobject_cast<MdiChildWindow*>(m_area->currentSubWindow());
  return child != nullptr && !child->Closed() ? child : nullptr;
}

void MdiHost::cxPageControl1CanClose() {
  MdiChildWindow* child = ActiveChild();
  if (child != nullptr && (child->Caption() != m_pinned || m_pinned.isEmpty())) child->close();
  // The tab stays: the window removes it when it really closes.
}

void MdiHost::cxPageControl1Change() {
  const int current = m_tabs->currentIndex();
  // The index is -1 once the last tab is gone. While m_followingWindow is set the window is
  // already active, and raising the first one with that caption could pick a different window of
  // the same name.
  if (current < 0 || m_followingWindow) return;
  if (MdiChildWindow* child = FirstChild(m_tabs->tabText(current))) BringToFront(child);
}

void MdiHost::BringToFront(MdiChildWindow* child) {
  if (child->isMinimized()) {
    child->showMaximized();
    m_area->setActiveSubWindow(child);
    return;
  }
  // Painting resumes when the lock goes out of scope, after raise and activation, so the steps in
  // between are not drawn.
  UpdatesLocked lock(m_area->viewport());
  child->show();
  child->raise();
  m_area->setActiveSubWindow(child);
}

MdiChildWindow* MdiHost::FirstChild(const QString& caption) const {
  for (MdiChildWindow* child : Children()) {
    if (child->Caption() == caption) return child;
  }
  return nullptr;
}

int MdiHost::FirstTab(const QString& caption) const {
  for (int i = 0; i < m_tabs->count(); ++i) {
    if (m_tabs->tabText(i) == caption) return i;
  }
  return -1;
}

// Can be called repeatedly: it changes something only if the button is on the wrong tab. Other
// tabs let go of it first, because a single widget must not be registered on two tabs at once.
void MdiHost::PlaceCloseButton() {
  const int current = m_tabs->currentIndex();
  for (int i = 0; i < m_tabs->count(); ++i) {
    if (i != current && m_tabs->tabButton(i, QTabBar::RightSide) == m_closeButton) {
      m_tabs->setTabButton(i, QTabBar::RightSide, nullptr);
    }
  }
  if (current >= 0 && m_tabs->tabButton(current, QTabBar::RightSide) != m_closeButton) {
    m_tabs->setTabButton(current, QTabBar::RightSide, m_closeButton);
  }
  if (current < 0) m_closeButton->hide();
}

}  // namespace plat::ui

#include "moc_MdiHost.cpp"
