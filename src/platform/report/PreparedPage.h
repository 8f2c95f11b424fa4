#pragma once
// A prepared page: its paper size and the display list that painters, the
// preview, the printer and the export filters draw. Coordinates are report
// units from the paper's top left corner.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "platform/report/ReportTypes.h"

namespace plat::report {

struct DisplayItem {
  enum class Kind { Text, Line, Rect, Ellipse, Image };
  Kind kind = Kind::Text;
  QRectF rect;
  QLineF line;          // Line
  QString text;         // Text
  QFont font;           // Text
  QColor color;         // text or pen colour
  QColor fill;          // Rect, Ellipse: fill (invalid = none)
  double penWidth = 0;  // Line, Rect, Ellipse outline (0 = none)
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = false;
  bool numeric = false;  // Text whose value was a number: `number` holds it
  double number = 0;
  QImage image;  // Image
};

struct PreparedPage {
  QSizeF size;  // paper in report units
  bool landscape = false;
  std::vector<DisplayItem> items;
};

// Inner space of a text box: the text keeps this distance from its edges.
constexpr double kTextPadding = 2.0;

}  // namespace plat::report
