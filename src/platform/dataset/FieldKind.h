#pragma once
#include <QString>
#include <QVector>

namespace plat::db {

// Kinds of a memory-table field, taken from the declared column type.
enum class FieldKind { String, Integer, Int64, Float, Boolean, Date, DateTime, Time, Blob };

// Rows handed to a MemTable hold values of the kind's own type: Integer int,
// Int64 qint64, Float double, Boolean bool, Date QDate, DateTime QDateTime,
// Time QTime, Blob QByteArray, String QString; NULL is an invalid QVariant.
struct FieldDef {
  QString name;
  FieldKind kind = FieldKind::String;
};

enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

}  // namespace plat::db
