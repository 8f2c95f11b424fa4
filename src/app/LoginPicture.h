#pragma once
#include <QPixmap>
#include <QSize>

namespace app {

// The picture on the left of the login dialog: the product name on a blue
// gradient, drawn at run time.
QPixmap LoginPicture(const QSize& size);

}  // namespace app
