#pragma once
// Reading and writing field values the way the original dataset fields did.
// Readers never fail on NULL (""/0/false); a kind that has no such reading
// throws ConvertError, as does text that does not parse. An empty text in a
// non-String field counts as NULL. The optional field name goes into messages.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/dataset/FieldKind.h"

namespace plat::db {

QString ValueAsString(FieldKind kind, const QVariant& value);
int ValueAsInteger(FieldKind kind, const QVariant& value, const QString& fieldName = {});
qint64 ValueAsLargeInt(FieldKind kind, const QVariant& value, const QString& fieldName = {});
double ValueAsFloat(FieldKind kind, const QVariant& value, const QString& fieldName = {});
bool ValueAsBoolean(FieldKind kind, const QVariant& value, const QString& fieldName = {});
// NULL reads as day 0 (1899-12-30 00:00).
QDateTime ValueAsDateTime(FieldKind kind, const QVariant& value, const QString& fieldName = {});
bool ValueIsNull(FieldKind kind, const QVariant& value);

// Values to store in a field of the kind; NULL is an invalid QVariant.
QVariant ValueFromString(FieldKind kind, const QString& text, const QString& fieldName = {});
QVariant ValueFromLargeInt(FieldKind kind, qint64 value, const QString& fieldName = {});
QVariant ValueFromFloat(FieldKind kind, double value, const QString& fieldName = {});
QVariant ValueFromBoolean(FieldKind kind, bool value, const QString& fieldName = {});
QVariant ValueFromDateTime(FieldKind kind, const QDateTime& value, const QString& fieldName = {});
// Any variant (text, number, bool, date, time, bytes) to the kind's type.
QVariant CoerceValue(FieldKind kind, const QVariant& value, const QString& fieldName = {});
// A loaded value as stored: empty text in a non-String field becomes NULL.
QVariant NormalizeLoaded(FieldKind kind, QVariant&& value);

// Order of two values of one field: NULL first, numbers by value, dates by
// time, text by UTF-16 code units (optionally without case). <0, 0, >0.
int CompareValues(FieldKind kind, const QVariant& a, const QVariant& b, bool caseInsensitive = false);

}  // namespace plat::db
