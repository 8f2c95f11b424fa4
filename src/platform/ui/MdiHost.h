#pragma once
// The main window's work area: an MDI area with one tab per open tab window in
// the strip below it (cxPageControl1). Windows and tabs are matched by their
// caption text; the first match counts. Selecting a tab brings its window to
// the front; activating a window selects its tab; closing a window removes its
// tab. The close button sits on the active tab only and closes the active
// window (never the pinned start page); the tab itself goes with the window.
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QToolButton;

namespace plat::ui {

class MdiChildWindow;

class MdiHost : public QWidget {
  Q_OBJECT
 public:
  explicit MdiHost(QWidget* parent = nullptr);

  QMdiArea* Area() const { return m_area; }
  QTabBar* TabBar() const { return m_tabs; }

  // Caption of the window that is never closed or minimised from here (the start page).
  void SetPinnedCaption(const QString& caption) { m_pinned = caption; }

  // Shows `form` as a new tab window; its caption is its window title. The
  // caller adds its tab with AddWindowTab() afterwards.
  MdiChildWindow* AddChild(QWidget* form, const QSize& size = QSize());
  // Brings the open window with this caption and its tab to the front (a
  // minimised one comes back maximised). True when a tab or window was found.
  bool ActivateOpenWindow(const QString& caption);
  // Adds and selects the tab of the window shown last.
  void AddWindowTab();
  // Selects (activate) or removes the first tab with this caption.
  void SyncMdiTab(const QString& caption, bool activate);
  void RemoveAllTabs();

  // Window commands.
  void Cascade();
  void Tile();
  void ArrangeIcons();
  void CloseAll();
  void MinimizeAll();

  QStringList TabCaptions() const;
  // Open tab windows in the order they were opened.
  QList<MdiChildWindow*> Children() const;
  // The window whose tab carries the close button.
  MdiChildWindow* ActiveChild() const;

  // The close button of the active tab.
  void cxPageControl1CanClose();

 private:
  void cxPageControl1Change();
  void BringToFront(MdiChildWindow* child);
  MdiChildWindow* FirstChild(const QString& caption) const;
  int FirstTab(const QString& caption) const;
  void PlaceCloseButton();

  QMdiArea* m_area;
  QTabBar* m_tabs;
  QToolButton* m_closeButton;
  QList<QPointer<MdiChildWindow>> m_children;
  QPointer<MdiChildWindow> m_lastShown;
  QString m_pinned;
  bool m_followingWindow = false;
};

}  // namespace plat::ui
