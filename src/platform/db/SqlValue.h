#pragma once
// Conversions between the engine's values and the C++ values of MemTable
// fields, in both directions, and the ISO date texts the files store
// ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss", local time).
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>
#include <optional>

#include "platform/dataset/FieldKind.h"

struct sqlite3_stmt;

namespace plat::db {

// Field kind of a declared column type ("INTEGER", "DATE", "VARCHAR(50)", ...);
// nullopt when there is none (expression columns).
std::optional<FieldKind> KindFromDeclType(const char* declType);
// Field kind of an expression column from the engine's storage class of its
// first non-NULL value (SQLITE_INTEGER, ...).
FieldKind KindFromStorageClass(int storageClass);

// The value of column col of the current row as the kind's C++ type (FieldKind.h);
// NULL, and empty text in a non-text kind, give an invalid QVariant. An Integer
// value beyond 32 bits comes back as qint64 and sets wide. Text that does not
// convert to the kind throws ConvertError.
QVariant ReadColumn(sqlite3_stmt* stmt, int col, FieldKind kind, bool& wide);

// Binds a value: NULL/invalid -> NULL, bool and integers -> integer, double,
// QDate -> 'yyyy-mm-dd', QDateTime -> 'yyyy-mm-dd hh:mm:ss' (local), QTime ->
// 'hh:mm:ss', QByteArray -> blob, anything else -> its text. Returns the engine's code.
int BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);

// "yyyy-mm-dd" optionally followed by " hh:mm", " hh:mm:ss" or " hh:mm:ss.zzz"
// (a "T" may stand for the blank). Time is midnight when absent.
bool ParseIsoDateTime(const char* text, int length, QDate& date, QTime& time);
QString IsoDateText(const QDate& date);
QString IsoDateTimeText(const QDateTime& value);

}  // namespace plat::db
