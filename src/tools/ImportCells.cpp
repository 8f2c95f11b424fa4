#include "tools/ImportCells.h"

#include <cmath>

#include "platform/rtl/Delphi.h"

namespace tools {

QString ImportCellText(const QString& raw) { return plat::rtl::Trim(raw); }

bool NormalizeImportDate(const QString& cell, QString& date) {
  date.clear();
  if (cell.isEmpty()) return true;
  QString text = cell;
  const int blank = text.indexOf(QLatin1Char(' '));
  // Sheets typed on Chinese systems often write "2024/3/5".
  for (int i = 0; i < (blank < 0 ? text.size() : blank); ++i) {
    if (text[i] == QLatin1Char('/')) text[i] = QLatin1Char('-');
  }
  // Only the day is kept: no local time is made of the text, so a sheet of
  // many rows is not read at the cost of a time zone look-up per cell.
  QDate value;
  if (!plat::rtl::TryStrToDateTimeDate(text, value)) return false;
  date = plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), value);
  return true;
}

bool ParseImportAmount(const QString& cell, double& amount) {
  amount = 0;
  if (cell.isEmpty()) return true;
  double value = 0;
  if (!plat::rtl::TryStrToFloat(cell, value) || !std::isfinite(value)) return false;
  amount = value;
  return true;
}

}  // namespace tools
