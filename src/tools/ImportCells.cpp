#include "tools/ImportCells.h"

#include <QStringList>
#include <cmath>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace tools {

ImportCellReader SheetCellReader(const plat::sheet::SheetSource& sheet, int record) {
  return [&sheet, record](const QString& column) {
    if (sheet.WithoutValue(record, column))
      throw plat::FileError(FormulaWithoutValueText(sheet.CellPlace(record, column)));
    QString text = sheet.CellText(record, column);
    if (IsSpreadsheetErrorValue(text))
      throw plat::FileError(ErrorValueText(sheet.CellPlace(record, column), ImportCellText(text)));
    return text;
  };
}

bool IsSpreadsheetErrorValue(const QString& cell) {
  // Excel's and WPS's error values; LibreOffice writes its own errors as these too.
  static const QStringList errors = {
      QStringLiteral("#NULL!"),  QStringLiteral("#DIV/0!"),   QStringLiteral("#VALUE!"),
      QStringLiteral("#REF!"),   QStringLiteral("#NAME?"),    QStringLiteral("#NUM!"),
      QStringLiteral("#N/A"),    QStringLiteral("#SPILL!"),   QStringLiteral("#CALC!"),
      QStringLiteral("#FIELD!"), QStringLiteral("#BLOCKED!"), QStringLiteral("#GETTING_DATA"),
  };
  const QString text = ImportCellText(cell);
  return text.startsWith(QLatin1Char('#')) && errors.contains(text, Qt::CaseInsensitive);
}

QString ErrorValueText(const QString& place, const QString& value) {
  return QStringLiteral("单元格") + place + QStringLiteral("的值【") + value +
         QStringLiteral(
             "】是公式无法计算时的错误值：请用电子表格程序（Excel、WPS表格等）改正该单元格，"
             "保存后再导入！");
}

QString FormulaWithoutValueText(const QString& place) {
  return QStringLiteral("单元格") + place +
         QStringLiteral(
             "是公式，工作簿中没有它的计算结果：请用电子表格程序（Excel、WPS表格等）打开工作簿，"
             "保存后再导入！");
}

QString ImportCellText(const QString& raw) { return plat::rtl::Trim(raw); }

bool NormalizeImportDate(const QString& cell, QString& date) {
  date.clear();
  if (cell.isEmpty()) return true;
  QString text = cell;
  int blank = text.indexOf(QLatin1Char(' '));
  // "2024年3月5日", as the program itself writes a day: its 日 ends the date.
  const int day = text.indexOf(u'日');
  if (day > 0 && (blank < 0 || day < blank) && text.contains(u'年') && text.contains(u'月')) {
    text.remove(day, 1);
    if (day < text.size() && text[day] != QLatin1Char(' ')) text.insert(day, QLatin1Char(' '));
    blank = day < text.size() ? day : -1;
  }
  // Sheets typed on Chinese systems often write "2024/3/5".
  for (int i = 0; i < (blank < 0 ? text.size() : blank); ++i) {
    if (text[i] == QLatin1Char('/') || text[i] == u'年' || text[i] == u'月') text[i] = QLatin1Char('-');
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
