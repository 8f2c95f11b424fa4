#pragma once
// Paints a prepared page's display list. The painter's coordinates are report
// units; callers scale it by (device dpi / 96) first.
#include <QImage>

#include "platform/report/PreparedPage.h"

class QPainter;

namespace plat::report {

class PageRenderer {
 public:
  static void Paint(QPainter& painter, const PreparedPage& page);
  // The page on white at `dpi` dots per inch.
  static QImage RenderImage(const PreparedPage& page, int dpi);
  static int TextFlags(const DisplayItem& item);
};

}  // namespace plat::report
