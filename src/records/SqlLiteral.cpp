/*
 * Writes a value as the SQL text that goes into a save's fragments. The first overload chooses the
 * form by field kind; the second derives a kind from the variant's own type and hands over to the
 * first, so the forms are defined in one place.
 */
#include "records/SqlLiteral.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"

namespace records {
namespace {

const QString kNull = QStringLiteral("null");

}  // namespace

QString SqlLiteral(plat::db::FieldKind kind, const QVariant& value) {
  using plat::db::FieldKind;
  // Must come before the switch: converting an invalid variant would give 0 or an empty text in
  // place of null.
  if (!value.isValid() || value.isNull()) return kNull;
  switch (kind) {
    case FieldKind::String:
      return plat::db::SqlTextLiteral(value.toString());
    case FieldKind::Integer:
    case FieldKind::Int64:
      return QString::number(value.toLongLong());
    case FieldKind::Float:
      return plat::rtl::FloatToStr(value.toDouble());
    case FieldKind::Boolean:
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Date:
      return plat::db::SqlTextLiteral(
          plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), value.toDate()));
    // In this Delphi-style pattern "mm" means minutes when it follows "hh" and the month
    // elsewhere.
    case FieldKind::DateTime:
      return plat::db::SqlTextLiteral(
          plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), value.toDateTime()));
    case FieldKind::Time:
      return plat::db::SqlTextLiteral(value.toTime().toString(QStringLiteral("HH:mm:ss")));
    case FieldKind::Blob:
      return kNull;
  }
  return kNull;
}

QString SqlLiteral(const QVariant& value) {
  using plat::db::FieldKind;
  if (!value.isValid() || value.isNull()) return kNull;
  switch (value.typeId()) {
    case QMetaType::Bool:
      return SqlLiteral(FieldKind::Boolean, value);
    // Integer types share the 64-bit case, so an int 7 and a qint64 7 both become 7.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return SqlLiteral(FieldKind::Int64, value);
    case QMetaType::Double:
    case QMetaType::Float:
      return SqlLiteral(FieldKind::Float, value);
    case QMetaType::QDate:
      return SqlLiteral(FieldKind::Date, value);
    case QMetaType::QDateTime:
      return SqlLiteral(FieldKind::DateTime, value);
    default:
      return SqlLiteral(FieldKind::String, value);
  }
}

}  // namespace records
