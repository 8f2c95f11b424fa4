/*
 * Combines a line edit, an arrow button and a popup frame that borrows a panel owned elsewhere.
 * DropDown emits InitPopup, remembers the panel's parent in m_panelHome, moves the panel into the
 * popup and places it on the screen. However the popup gets hidden, its Hide event leads to
 * GiveBackPanel and then PopupClosed. The panel and its home are held as QPointers, since either
 * may be destroyed independently of the edit.
 */
#include "platform/ui/PopupEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace plat::ui {

PopupEdit::PopupEdit(QWidget* parent) : QWidget(parent) {
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("Edit"));
  m_edit->setReadOnly(true);
  m_edit->installEventFilter(this);

  m_button = new QToolButton(this);
  m_button->setObjectName(QStringLiteral("DropButton"));
  m_button->setArrowType(Qt::DownArrow);
  m_button->setFocusPolicy(Qt::NoFocus);
  connect(m_button, &QToolButton::clicked, this, [this] { DroppedDown() ? ClosePopup() : DropDown(); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_edit, 1);
  layout->addWidget(m_button);
  setFocusProxy(m_edit);

  m_popup = new QFrame(this, Qt::Popup);
  m_popup->setObjectName(QStringLiteral("PopupWindow"));
  m_popup->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_popup->setMinimumSize(kMinimumPopupSize);
  auto* popupLayout = new QVBoxLayout(m_popup);
  popupLayout->setContentsMargins(1, 1, 1, 1);
  m_popup->installEventFilter(this);
}

PopupEdit::~PopupEdit() {
  // Nothing to do unless the panel is on loan right now; otherwise it already sits with its own
  // parent.
  if (m_panel.isNull() || m_panel->parentWidget() != m_popup) return;
  // The edit may be going down with the panel's home (a window closed with its
  // drop-down open): reparenting into a widget under destruction crashes, so
  // the panel leaves the popup parentless and goes home, or away with its
  // home, once the current event is done.
  m_panel->hide();
  m_panel->setParent(nullptr);
  QMetaObject::invokeMethod(
      qApp,
      [panel = m_panel, home = m_panelHome] {
        // The lambda holds copies of the two guarded pointers and not the edit, which no longer
        // exists when this runs. Either widget may have been destroyed in the meantime.
        if (panel.isNull()) return;
        if (home.isNull()) {
          delete panel.data();
        } else {
          panel->setParent(home);
        }
      },
      Qt::QueuedConnection);
}

QString PopupEdit::Text() const { return m_edit->text(); }

void PopupEdit::SetText(const QString& text) { m_edit->setText(text); }

void PopupEdit::SetPopupControl(QWidget* panel) {
  // Closing comes first because GiveBackPanel works on m_panel: the old panel must be home before
  // the pointer changes.
  if (DroppedDown()) ClosePopup();
  m_panel = panel;
}

bool PopupEdit::DroppedDown() const { return m_popup->isVisible(); }

// For an edit at top 950 and bottom 974, a popup 250 high and a screen ending at 1039, the popup
// would span 975 to 1224. Since 950 - 250 = 700 is still on the screen, it moves up to span 700 to
// 949. If neither side has room it stays below.
QRect PopupEdit::PopupGeometry(const QRect& editRect, const QSize& size, const QRect& screen) {
  QRect popup(QPoint(editRect.left(), editRect.bottom() + 1), size);
  if (popup.bottom() > screen.bottom() && editRect.top() - size.height() >= screen.top()) {
    popup.moveBottom(editRect.top() - 1);
  }
  if (popup.right() > screen.right()) popup.moveRight(screen.right());
  // Checked after the right edge, so a popup wider than the screen keeps its left edge visible.
  if (popup.left() < screen.left()) popup.moveLeft(screen.left());
  return popup;
}

void PopupEdit::DropDown() {
  if (m_plain || m_panel.isNull() || DroppedDown()) return;
  emit InitPopup();
  // An InitPopup handler may have replaced or deleted the panel, so the pointer is tested again.
  if (m_panel.isNull()) return;

  // A panel that its host has not sized gets the designed size.
  QSize size = m_panel->testAttribute(Qt::WA_Resized) ? m_panel->size() : kDefaultPopupSize;
  // Each dimension is raised separately: a panel of 100 by 300 gives 125 by 300.
  size = size.expandedTo(kMinimumPopupSize);
  if (m_panel->parentWidget() != m_popup) {
    // The home must be noted before addWidget, which makes the popup the panel's parent.
    m_panelHome = m_panel->parentWidget();
    m_popup->layout()->addWidget(m_panel);
  }
  m_panel->show();
  const QRect edit(mapToGlobal(QPoint(0, 0)), this->size());
  const QScreen* screen = this->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(edit.topLeft(), size * 4);
  const QMargins frame = m_popup->layout()->contentsMargins();
  // The layout margins are added so the panel keeps its full size: 313 by 250 becomes a popup of
  // 315 by 252.
  m_popup->setGeometry(PopupGeometry(edit, size.grownBy(frame), area));
  m_popup->show();
  // The popup holds the keyboard; the panel's search box must get it explicitly.
  if (auto* search = m_panel->findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
    search->setFocus(Qt::PopupFocusReason);
  } else {
    m_panel->setFocus(Qt::PopupFocusReason);
  }
}

void PopupEdit::ClosePopup() {
  if (DroppedDown()) m_popup->hide();
}

void PopupEdit::Pick(const QString& text, int key) {
  // Text and key are written before the popup closes, so a PopupClosed handler already reads the
  // new values.
  SetText(text);
  SetTag(key);
  ClosePopup();
  m_edit->setCursorPosition(static_cast<int>(text.size()));
}

void PopupEdit::SetPlainInput(bool on, const QString& caption) {
  if (on) ClosePopup();
  // From here DropDown returns at once, which also covers the down arrow key in the box.
  m_plain = on;
  m_edit->setReadOnly(!on);
  m_button->setVisible(!on);
  m_edit->setPlaceholderText(on ? QStringLiteral("请输入") + caption : QString());
}

void PopupEdit::GiveBackPanel() {
  if (m_panel.isNull() || m_panel->parentWidget() != m_popup) return;
  m_panel->hide();
  // If the home has been destroyed meanwhile, its pointer is null and the panel stays hidden
  // without a parent.
  m_panel->setParent(m_panelHome);
}

bool PopupEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !DroppedDown()) {
    DropDown();
    return false;  // the key goes on to the box
  }
  // Handled here and not in ClosePopup, because a click elsewhere or Esc hides the popup without
  // going through that method. The panel is home again before listeners hear of the closing.
  if (watched == m_popup && event->type() == QEvent::Hide) {
    GiveBackPanel();
    emit PopupClosed();
  }
  return false;
}

}  // namespace plat::ui

#include "moc_PopupEdit.cpp"
