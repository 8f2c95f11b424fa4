/*
 * Turns stored values into the text a cell shows. ColumnDisplayText() picks the rule by editor
 * kind; number and date kinds apply their mask, and whatever a mask cannot be applied to falls
 * back to ValueText(). Null and invalid values end as empty text on every path.
 */
#include "platform/grid/CellText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/rtl/Delphi.h"

namespace plat::ui {

bool IsNumericValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

QString ValueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return rtl::FloatToStr(value.toDouble());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
      return rtl::DateToStr(value.toDate());
    case QMetaType::QDateTime:
      return rtl::DateTimeToStr(value.toDateTime());
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
      return QString::fromUtf8(value.toByteArray());
    default:
      return value.toString();
  }
}

namespace {

QString NumberText(const QString& mask, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  if (mask.isEmpty()) return ValueText(value);
  double v = 0;
  // Numeric types are read directly, other values through their text; a text that does not parse
  // is shown unchanged instead of as 0.
  if (IsNumericValue(value))
    v = value.toDouble();
  else if (!rtl::TryStrToFloat(ValueText(value), v))
    return ValueText(value);
  return rtl::FormatFloat(mask, v);
}

QString DateText(const QString& mask, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  const QString m = mask.isEmpty() ? QStringLiteral("yyyy-mm-dd") : mask;
  // Typed dates go straight to the formatter. Only other types take the detour through text, and a
  // text that is no date is shown as it is.
  if (value.typeId() == QMetaType::QDate) return rtl::FormatDateTime(m, value.toDate());
  if (value.typeId() == QMetaType::QDateTime) return rtl::FormatDateTime(m, value.toDateTime());
  QDateTime parsed;
  if (rtl::TryStrToDateTime(ValueText(value), parsed)) return rtl::FormatDateTime(m, parsed);
  return ValueText(value);
}

}  // namespace

QString ColumnDisplayText(const GridColumn& column, const QVariant& value) {
  switch (column.kind) {
    case ColumnEditorKind::Image:
      return {};
    case ColumnEditorKind::ImageCombo: {
      if (!value.isValid() || value.isNull()) return {};
      bool ok = false;
      // Codes may be stored as numbers or as text, so "2" matches an item with value 2, while
      // "abc" fails the conversion and shows nothing. The first item with the code wins.
      const int code = IsNumericValue(value) ? value.toInt(&ok) : ValueText(value).toInt(&ok);
      if (!ok) return {};
      for (const ImageComboItem& item : column.items)
        if (item.value == code) return item.description;
      return {};
    }
    case ColumnEditorKind::Currency:
    case ColumnEditorKind::Calc:
      return NumberText(column.displayFormat, value);
    case ColumnEditorKind::Date:
      return DateText(column.displayFormat, value);
    case ColumnEditorKind::Blob: {
      const QString text = ValueText(value);
      // Stops at the first CR or LF, so "a\r\nb" shows "a" and a text that starts with a line
      // break shows nothing.
      for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) return text.left(i);
      return text;
    }
    default:
      return ValueText(value);
  }
}

bool IsCheckedValue(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return false;
  if (IsNumericValue(value)) return value.toDouble() != 0;
  // Booleans must be handled before the text rule: ValueText() turns false into "False", which is
  // neither empty nor "0" and would count as ticked.
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  // Trimming makes " 0 " and a text of blanks count as unticked.
  const QString text = ValueText(value).trimmed();
  return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
         (!text.isEmpty() && text != QLatin1String("0"));
}

bool IsLabelFormat(const QString& format) {
  return !format.contains(QLatin1Char('0')) && !format.contains(QLatin1Char('#'));
}

}  // namespace plat::ui
