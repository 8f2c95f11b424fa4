#include "WindowFit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTextDocument>
#include <QtMath>

namespace walktest {
namespace {

// The width a label's text takes on one line. (A label's size hints are no
// measure: they keep the minimum width it had when they were last taken.)
int TextWidth(const QLabel& label) {
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  if (!rich) return label.fontMetrics().size(Qt::TextExpandTabs | Qt::TextShowMnemonic, label.text()).width();
  QTextDocument document;
  document.setDefaultFont(label.font());
  document.setDocumentMargin(0);
  document.setHtml(label.text());
  return qCeil(document.idealWidth());
}

}  // namespace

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
    const int room = label->contentsRect().width() - 2 * label->margin() - qMax(label->indent(), 0);
    const bool cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                       : room < TextWidth(*label);
    if (cut) {
      ADD_FAILURE() << name.toStdString() << ": the text \"" << label->text().toStdString()
                    << "\" is cut off (" << room << " px for " << TextWidth(*label) << " px)";
    }
  }
}

}  // namespace walktest
