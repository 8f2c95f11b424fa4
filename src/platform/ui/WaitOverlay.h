#pragma once
// The wait overlay of one covered window: the veil with its message panel, and
// a count of shows per owner window. A window shown as a tab (inside the main
// window's MDI area) puts its overlay over the main window; any other window
// over itself. Shows of owners that cover the same window share one overlay;
// it goes away when every show was matched by a hide, when its owners are gone
// or released, and with the covered window. While it is up, keys and shortcuts
// do not reach the covered window. GUI thread only.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QWidget;

namespace plat::ui {

class WaitPanel;
class WaitVeil;

class WaitOverlay : public QObject {
  Q_OBJECT
 public:
  // The window an overlay of `owner` covers.
  static QWidget* CoverTarget(QWidget* owner);
  // Panel size for an owner that is covered itself, from its client size.
  static QSize PanelSizeFor(const QSize& ownerClient);

  // `closable` false: the "X" is not shown and the overlay goes only with
  // the owner's hide (work that must not be left, such as a rewrite of the
  // whole book); it stays so for as long as the overlay is up.
  static void Show(QWidget* owner, const QString& text, bool closable = true);
  // The progress of the work behind the show of `owner`: the bar at permille
  // thousandths and what is being done. From then on the "X" does not take
  // the overlay away; it goes with the owner's hide. Nothing without a show.
  static void SetProgress(QWidget* owner, const QString& step, int permille);
  // Undoes one show of `owner`; nothing when it has none up.
  static void Hide(QWidget* owner);
  // Drops every show of `owner` (it was closed or destroyed).
  static void ForgetOwner(QObject* owner);

  // The overlay over `target`, or nullptr.
  static WaitOverlay* Over(const QWidget* target);
  // True when a shown overlay covers the window `receiver` belongs to.
  static bool BlocksInput(const QWidget* receiver);
  // The veil and panel of the most recent show (nullptr once gone).
  static WaitVeil* LatestVeil();
  static WaitPanel* LatestPanel();

  WaitVeil* Veil() const;
  int ShowCount() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit WaitOverlay(QWidget* target);
  ~WaitOverlay() override;
  void AddShow(QWidget* owner, const QString& text, bool closable);
  void Drop(QObject* owner, bool allShows);

  QWidget* m_target;
  QPointer<WaitVeil> m_veil;
  QHash<QObject*, int> m_shows;
  QHash<QObject*, QMetaObject::Connection> m_ownerWatch;
};

}  // namespace plat::ui
