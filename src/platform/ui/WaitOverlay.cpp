/*
 * Keeps one overlay object per covered widget in g_overlays; the static calls search that list by
 * target or by owner. Show creates the overlay if needed and AddShow counts the show, builds the
 * veil once and brings it to the front. Hide, ForgetOwner and an owner's destruction all end in
 * Drop, which deletes the overlay when no owner is left. Hiding the veil with the panel's close
 * button changes no count, so the object stays until its shows are undone.
 */
#include "platform/ui/WaitOverlay.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/OverlayInputFilter.h"
#include "platform/ui/WaitPanel.h"
#include "platform/ui/WaitVeil.h"

namespace plat::ui {
namespace {

std::vector<WaitOverlay*> g_overlays;
// Guarded pointers: they turn null by themselves when the veil or panel is deleted.
QPointer<WaitVeil> g_latestVeil;
QPointer<WaitPanel> g_latestPanel;

bool IsTabWindow(const QWidget* owner) {
  // The climb stops at the first top-level window, so a dialog opened from a tab does not count as
  // a tab and is covered itself.
  for (const QWidget* w = owner; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
    if (qobject_cast<const QMdiSubWindow*>(w) != nullptr) return true;
  }
  return false;
}

}  // namespace

QWidget* WaitOverlay::CoverTarget(QWidget* owner) {
  if (owner == nullptr) return nullptr;
  return IsTabWindow(owner) ? owner->window() : owner;
}

QSize WaitOverlay::PanelSizeFor(const QSize& ownerClient) {
  const QSize window = WaitPanel::kWindowSize;
  QSize panel = WaitPanel::kPanelSize;
  if (ownerClient.height() < window.height()) panel.setHeight(ownerClient.height() / 2);
  // The width rule runs second and sets the height again.
  if (ownerClient.width() < window.width()) {
    panel.setHeight(window.height() / 5 * 4);
    // The division comes first and drops the remainder: a width of 203 gives 203 / 5 = 40, then
    // 160.
    panel.setWidth(ownerClient.width() / 5 * 4);
  }
  return panel;
}

// Being a child of the target, the overlay is destroyed with it.
WaitOverlay::WaitOverlay(QWidget* target) : QObject(target), m_target(target) {
  g_overlays.push_back(this);
  target->installEventFilter(this);
  OverlayInputFilter::EnsureInstalled();
}

WaitOverlay::~WaitOverlay() {
  g_overlays.erase(std::remove(g_overlays.begin(), g_overlays.end(), this), g_overlays.end());
  // If the veil went first the pointer is null, and deleting null does nothing.
  delete m_veil.data();
}

WaitOverlay* WaitOverlay::Over(const QWidget* target) {
  for (WaitOverlay* overlay : g_overlays) {
    if (overlay->m_target == target) return overlay;
  }
  return nullptr;
}

void WaitOverlay::Show(QWidget* owner, const QString& text, bool closable) {
  QWidget* target = CoverTarget(owner);
  if (target == nullptr) return;
  WaitOverlay* overlay = Over(target);
  if (overlay == nullptr) overlay = new WaitOverlay(target);
  overlay->AddShow(owner, text, closable);
}

void WaitOverlay::Hide(QWidget* owner) {
  for (WaitOverlay* overlay : std::vector<WaitOverlay*>(g_overlays)) {
    if (overlay->m_shows.contains(owner)) {
      overlay->Drop(owner, false);
      return;
    }
  }
}

void WaitOverlay::SetProgress(QWidget* owner, const QString& step, int permille) {
  for (WaitOverlay* overlay : g_overlays) {
    if (!overlay->m_shows.contains(owner) || overlay->m_veil.isNull()) continue;
    overlay->m_veil->Panel()->SetProgress(step, permille);
    // A veil an "X" hid before the bar came is put back: the work is not over.
    overlay->m_veil->show();
    overlay->m_veil->raise();
    return;
  }
}

void WaitOverlay::ForgetOwner(QObject* owner) {
  // Drop may delete the overlay, whose destructor erases it from g_overlays; walking a copy keeps
  // the loop's iterators valid.
  for (WaitOverlay* overlay : std::vector<WaitOverlay*>(g_overlays)) {
    if (overlay->m_shows.contains(owner)) overlay->Drop(owner, true);
  }
}

bool WaitOverlay::BlocksInput(const QWidget* receiver) {
  for (const WaitOverlay* overlay : g_overlays) {
    // A veil hidden by its close button no longer blocks keys, though its shows still count.
    if (overlay->m_veil.isNull() || overlay->m_veil->isHidden()) continue;
    // isAncestorOf does not look past a window border, so a separate dialog above the covered
    // window still gets its keys.
    if (overlay->m_target == receiver || overlay->m_target->isAncestorOf(receiver)) return true;
  }
  return false;
}

WaitVeil* WaitOverlay::LatestVeil() { return g_latestVeil; }

WaitVeil* WaitOverlay::Veil() const { return m_veil; }

WaitPanel* WaitOverlay::LatestPanel() { return g_latestPanel; }

int WaitOverlay::ShowCount() const {
  int total = 0;
  for (int count : m_shows) total += count;
  return total;
}

void WaitOverlay::AddShow(QWidget* owner, const QString& text, bool closable) {
  // The target needs no watch, since its end destroys this overlay anyway. For other owners the
  // pointer serves only as a key in Drop, which matters because the widget is already half
  // destroyed when the signal comes.
  if (!m_shows.contains(owner) && owner != m_target) {
    // An owner that goes away takes its shows with it.
    m_ownerWatch.insert(owner,
                        connect(owner, &QObject::destroyed, this, [this, owner] { Drop(owner, true); }));
  }
  ++m_shows[owner];

  if (m_veil.isNull()) {
    m_veil = new WaitVeil(m_target);
    WaitPanel* panel = m_veil->Panel();
    // The panel is fitted only to an owner covered itself; over the main window of a tab it keeps
    // its own size.
    if (owner == m_target) panel->resize(PanelSizeFor(m_target->rect().size()));
    m_veil->CentrePanel();
    connect(panel, &WaitPanel::CloseClicked, m_veil.data(), &QWidget::hide);
  }
  WaitPanel* panel = m_veil->Panel();
  if (!closable) panel->KeepOpen();
  panel->StartWaitAnimation();
  panel->SetContent(text);
  m_veil->show();
  m_veil->raise();
  // Paints at once, so the message is visible even if the caller then keeps the GUI thread busy.
  panel->repaint();
  g_latestVeil = m_veil;
  g_latestPanel = panel;
}

void WaitOverlay::Drop(QObject* owner, bool allShows) {
  auto it = m_shows.find(owner);
  if (it == m_shows.end()) return;
  // After two shows by one owner the first hide leaves 1 and the second reaches 0 and removes the
  // entry; allShows removes it whatever the count.
  if (allShows || --it.value() <= 0) {
    m_shows.erase(it);
    // For the target itself there is no stored connection; take then returns an empty one, and
    // disconnecting that has no effect.
    disconnect(m_ownerWatch.take(owner));
  }
  if (!m_shows.isEmpty()) return;
  m_target->removeEventFilter(this);
  // No member may be touched after this, so callers must not use the overlay once Drop returns.
  delete this;
}

bool WaitOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_target && !m_veil.isNull()) {
    if (event->type() == QEvent::Resize) {
      // The veil is not in a layout, so it has to be resized along with the target here.
      m_veil->setGeometry(m_target->rect());
    } else if (event->type() == QEvent::ChildAdded && m_veil->isVisibleTo(m_target)) {
      // A widget added later must not come to lie above the veil.
      QTimer::singleShot(0, m_veil.data(), &QWidget::raise);
    }
  }
  // The filter only watches; the target still handles each event itself.
  return false;
}

}  // namespace plat::ui

#include "moc_WaitOverlay.cpp"
