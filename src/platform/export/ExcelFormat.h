#pragma once
// Number format codes for spreadsheet cells, translated from the grid's display
// masks so that a typed cell shows in the spreadsheet what the grid shows.
#include <QString>

namespace plat::exporter {

class ExcelFormat {
 public:
  // Number mask ("#,##0.00", "#.####", "0.00;-0.00;''", "合计") to an Excel format
  // code; "" (General) for an empty mask.
  static QString FromNumberMask(const QString& mask);

  // Date-time mask ("yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss") to an Excel format code;
  // "" when the mask holds no date or time token.
  static QString FromDateMask(const QString& mask);

  static QString DefaultDate() { return QStringLiteral("yyyy-mm-dd"); }
  static QString DefaultDateTime() { return QStringLiteral("yyyy-mm-dd hh:mm:ss"); }
};

}  // namespace plat::exporter
