/*
 * Shows a WaitPanel in the middle of a widget that is either a window of its own or a cover over
 * its parent. A resize of the parent reaches eventFilter, which refits the form; resizeEvent then
 * has FormResize centre and mask the panel again.
 */
#include "ui/common/TFrm_WaitLoading1.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

#include "core/Globals.h"
#include "platform/ui/WaitPanel.h"

namespace ui {

TFrm_WaitLoading1::TFrm_WaitLoading1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Frm_WaitLoading1"));
  if (parent == nullptr) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kDesignSize);
  } else {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  m_panel = new plat::ui::WaitPanel(this);
  m_panel->SetContent(core::WaitTextLoading);
  connect(m_panel, &plat::ui::WaitPanel::CloseClicked, this, &TFrm_WaitLoading1::SpeedButton1Click);
  // FormCreate.
  StartWaitAnimation();
  // Qt holds back resize events until a hidden widget is shown, so the panel gets its first place
  // and mask here.
  FormResize();
}

void TFrm_WaitLoading1::StartWaitAnimation() { m_panel->StartWaitAnimation(); }

void TFrm_WaitLoading1::SetMessage(const QString& text) { m_panel->SetContent(text); }

QString TFrm_WaitLoading1::Message() const { return m_panel->Content(); }

void TFrm_WaitLoading1::SpeedButton1Click() { hide(); }

void TFrm_WaitLoading1::FormResize() {
  m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
  // Rounded corners: ellipses of 20 x 20.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(m_panel->rect()), 10.0, 10.0);
  m_panel->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

bool TFrm_WaitLoading1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The event is passed on, not consumed, so the parent still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void TFrm_WaitLoading1::resizeEvent(QResizeEvent*) { FormResize(); }

// Accepting the press ends it here; an ignored one would propagate to the parent under the form.
void TFrm_WaitLoading1::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace ui

#include "moc_TFrm_WaitLoading1.cpp"
