#pragma once
// A report page: paper, orientation and margins in millimetres, a font its
// objects may take over, its bands and the objects placed on it directly
// (those print on every page of the prepared report).
#include <QSizeF>

#include "platform/report/TfrxComponent.h"

namespace plat::report {

class TfrxPage : public TfrxComponent {
 public:
  TfrxPage();
  QString ClassName() const override { return QStringLiteral("TfrxReportPage"); }
  const ReportFont* ContainerFont() const override { return &Font; }

  int PaperSize = 9;                           // 9 = A4
  double PaperWidth = 210, PaperHeight = 297;  // mm, as printed (after orientation)
  bool Landscape = false;
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;  // mm
  ReportFont Font;

  // Paper and printable area in report units.
  QSizeF PaperUnits() const;
  double PrintableWidth() const;
  double PrintableHeight() const;
};

}  // namespace plat::report
