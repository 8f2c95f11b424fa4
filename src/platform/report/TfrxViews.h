#pragma once
// The drawing objects besides text: pictures, lines and shapes.
#include <QImage>

#include "platform/report/TfrxComponent.h"

namespace plat::report {

class TfrxPictureView : public TfrxComponent {
 public:
  QString ClassName() const override { return QStringLiteral("TfrxPictureView"); }
  QImage Picture;
  bool KeepAspectRatio = true;
  bool Stretched = true;
};

// A line from (Left, Top) to (Left + Width, Top + Height); a zero width or
// height gives a vertical or horizontal line.
class TfrxLineView : public TfrxComponent {
 public:
  QString ClassName() const override { return QStringLiteral("TfrxLineView"); }
  double LineWidth = 1;
  QColor LineColor = Qt::black;
};

class TfrxShapeView : public TfrxComponent {
 public:
  enum class Shape { Rectangle = 0, Ellipse = 1 };
  QString ClassName() const override { return QStringLiteral("TfrxShapeView"); }
  Shape Kind = Shape::Rectangle;
  double LineWidth = 1;
  QColor LineColor = Qt::black;
  QColor FillColor;  // invalid = none
};

}  // namespace plat::report
