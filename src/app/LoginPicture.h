#pragma once
#include <QPixmap>
#include <QSize>

namespace app {

// The picture on the left of the login dialog: the product name on a blue
// gradient, drawn at run time at the screen's pixel ratio (`size` is in the
// dialog's units), so that its words are as sharp as the dialog's own.
QPixmap LoginPicture(const QSize& size, qreal pixelRatio = 1.0);

}  // namespace app
