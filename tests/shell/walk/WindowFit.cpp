#include "WindowFit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace walktest {

// A window stands inside the screen's work area and shows its buttons and
// boxes whole; a text that does not fit its label is cut off.
void ExpectFits(QWidget& window) {
  const QString name = window.windowTitle();
  if (window.isWindow()) {
    const QRect area = window.screen()->availableGeometry();
    if (!area.contains(window.geometry())) {
      ADD_FAILURE() << name.toStdString() << ": the window reaches out of the screen";
    }
  }
  const QRect inside = window.rect();
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (!control->isVisibleTo(&window) || control->isWindow()) continue;
    const bool button = qobject_cast<QAbstractButton*>(control) != nullptr;
    const bool edit = qobject_cast<QLineEdit*>(control) != nullptr;
    if (!button && !edit) continue;
    const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
    if (!inside.contains(place)) {
      ADD_FAILURE() << name.toStdString() << ": " << control->metaObject()->className() << " \""
                    << control->objectName().toStdString() << "\" stands outside the window";
    }
  }
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&window) || label->text().isEmpty() || !label->pixmap().isNull()) continue;
    const bool cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                       : label->width() < label->minimumSizeHint().width();
    if (cut) {
      ADD_FAILURE() << name.toStdString() << ": the text \"" << label->text().toStdString()
                    << "\" is cut off";
    }
  }
}

}  // namespace walktest
