#pragma once
// A read-only text box with a key (Tag) and a drop-down that hosts a lookup
// panel. Before every opening InitPopup is emitted, so that the host can set
// the panel up (and size it); a pick writes text and key, closes the drop-down
// and puts the caret at the end. The down arrow opens the drop-down (the key
// still reaches the box); a click elsewhere or Esc closes it. In plain input
// mode the box is an ordinary editable one with a hint and no drop-down.
#include <QPointer>
#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;

namespace plat::ui {

class PopupEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)
 public:
  static constexpr QSize kDefaultPopupSize{313, 250};
  static constexpr QSize kMinimumPopupSize{125, 125};

  explicit PopupEdit(QWidget* parent = nullptr);
  ~PopupEdit() override;

  int Tag() const { return m_tag; }
  void SetTag(int tag) { m_tag = tag; }
  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return m_edit; }
  QToolButton* Button() const { return m_button; }

  // The panel shown in the drop-down (it is borrowed while the drop-down is open).
  void SetPopupControl(QWidget* panel);
  QWidget* PopupControl() const { return m_panel; }

  void DropDown();
  void ClosePopup();
  bool DroppedDown() const;
  void SetDroppedDown(bool dropped) { dropped ? DropDown() : ClosePopup(); }
  // Geometry of the drop-down for an edit at `editRect` (global) on a screen whose
  // usable area is `screen`: below the edit, above it when there is no room below,
  // shifted left to stay on the screen.
  static QRect PopupGeometry(const QRect& editRect, const QSize& size, const QRect& screen);

  // Takes a pick from the panel.
  void Pick(const QString& text, int key);

  void SetPlainInput(bool on, const QString& caption = QString());
  bool PlainInput() const { return m_plain; }

 signals:
  // Emitted before every opening.
  void InitPopup();
  void PopupClosed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void GiveBackPanel();

  QLineEdit* m_edit;
  QToolButton* m_button;
  QFrame* m_popup;
  QPointer<QWidget> m_panel;
  QPointer<QWidget> m_panelHome;
  int m_tag = 0;
  bool m_plain = false;
};

}  // namespace plat::ui
