#pragma once
// Value types shared by the report objects, the template files, prepare and
// the painters. Positions and sizes are report units: pixels at 96 dpi.
#include <QColor>
#include <QFont>
#include <QString>

namespace plat::report {

constexpr double kUnitsPerInch = 96.0;
constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;

// Placement of an object inside its container (band or page).
enum class Align { None = 0, Left = 1, Right = 2, Center = 3, Width = 4 };
enum class HAlign { Left = 0, Right = 1, Center = 2, Block = 3 };
enum class VAlign { Top = 0, Bottom = 1, Center = 2 };

// Sides of an object's frame.
enum FrameLine { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportFont {
  QString family = QStringLiteral("宋体");
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QColor color = Qt::black;

  bool operator==(const ReportFont&) const = default;
  // The font for painting in report units: its pixel size is the point size
  // at 96 dpi, so a painter scaled by dpi / 96 draws it at its true size. A
  // CJK face installed with the program is named as the fallback, so a
  // template font that this machine lacks still shows Chinese text.
  QFont ToQFont() const;
};

struct Frame {
  int lines = 0;  // FrameLine bits
  double width = 1;
  QColor color = Qt::black;
  bool operator==(const Frame&) const = default;
};

// How a memo's value is written when it is a number or a date.
struct DisplayFormat {
  enum class Kind { Text = 0, Number = 1, Date = 2 };
  Kind kind = Kind::Text;
  QString mask;  // FormatFloat / FormatDateTime mask
  bool operator==(const DisplayFormat&) const = default;
};

QString AlignName(Align a);
Align AlignFromName(const QString& name);
QString HAlignName(HAlign a);
HAlign HAlignFromName(const QString& name);
QString VAlignName(VAlign a);
VAlign VAlignFromName(const QString& name);

}  // namespace plat::report
