/*
 * Turns the change log of a detail table into SQL fragments and copies them into the save request.
 * BuildDetailChangeJson has BuildRowSqlText refill the three lists for one table, then reads them
 * back in fixed strides of five, four and one texts. The lists and counts belong to the current
 * table, while the running key numbers go on from table to table until ClearSaveStaging resets
 * them.
 */
#include "records/SaveStaging.h"

#include <QJsonArray>

#include "records/SqlLiteral.h"

namespace records {
namespace {

// The test finds "by_" anywhere in the name, so a field such as "standby_no" is left out as well.
bool Skipped(plat::db::MemTable& delta, int field) {
  const QString name = delta.Fields(field).FieldName();
  return name.contains(QLatin1String("by_")) || name == QLatin1String("picfile") ||
         delta.Fields(field).IsNull();
}

QString Literal(plat::db::MemTable& delta, int field) {
  const plat::db::Field& f = delta.Fields(field);
  return SqlLiteral(f.DataType(), f.Value());
}

// Moves the caller's position on, so the second row of width 5 starts at text 5.
// QStringList::value gives an empty string past the end instead of failing.
QJsonArray NextRow(const QStringList& list, int& position, int width) {
  QJsonArray row;
  for (int k = 0; k < width; ++k) row.append(list.value(position++));
  return row;
}

}  // namespace

void SaveStaging::BuildRowSqlText(const QString& keyColumn, plat::db::MemTable* table) {
  // Emptied before the early return: a table without changes would otherwise send the previous
  // table's rows again.
  SaveInsertList.clear();
  SaveEditList.clear();
  SaveDeleteList.clear();
  SaveInsertCount = 0;
  SaveEditCount = 0;
  SaveDeleteCount = 0;
  if (table == nullptr || !table->Active() || table->ChangeCount() < 1) return;

  plat::db::MemTable delta = table->Delta();
  const int fieldCount = delta.FieldCount();
  for (delta.First(); !delta.Eof(); delta.Next()) {
    switch (delta.RowUpdateStatus()) {
      case plat::db::UpdateStatus::Inserted: {
        QStringList columns;
        QStringList values;
        for (int field = 1; field < fieldCount; ++field) {
          if (Skipped(delta, field)) continue;
          columns << delta.Fields(field).FieldName();
          values << Literal(delta, field);
        }
        // The empty fourth text holds its place; without it the later rows would be read out of
        // step.
        SaveInsertList << columns.join(QLatin1Char(',')) << values.join(QLatin1Char(','))
                       << keyColumn + QStringLiteral("=0") << QString() << keyColumn;
        ++SaveInsertCount;
        break;
      }
      case plat::db::UpdateStatus::Modified: {
        QStringList assignments;
        for (int field = 1; field < fieldCount; ++field) {
          if (Skipped(delta, field)) continue;
          assignments << delta.Fields(field).FieldName() + QLatin1Char('=') + Literal(delta, field);
        }
        const QString condition =
            keyColumn + QLatin1Char('=') + QString::number(delta.FieldByName(keyColumn).AsInteger());
        SaveEditList << assignments.join(QLatin1Char(',')) << condition << keyColumn + QStringLiteral("=0")
                     << condition;
        ++SaveEditCount;
        break;
      }
      case plat::db::UpdateStatus::Deleted:
        SaveDeleteList << keyColumn + QLatin1Char('=') +
                              QString::number(delta.FieldByName(keyColumn).AsInteger());
        ++SaveDeleteCount;
        break;
      case plat::db::UpdateStatus::Unmodified:
        break;
    }
  }
}

void SaveStaging::BuildDetailChangeJson(QJsonObject& request, plat::db::MemTable* table, int index,
                                        const QString& tableName, const QString& keyColumn) {
  const QString suffix = QString::number(index);
  request.insert(QStringLiteral("detailtbname") + suffix, tableName);
  if (table == nullptr) {
    request.insert(QStringLiteral("insertcnt") + suffix, 0);
    request.insert(QStringLiteral("editcnt") + suffix, 0);
    request.insert(QStringLiteral("delcnt") + suffix, 0);
    return;
  }
  // The Enable guard below switches the controls on again however the function ends, an exception
  // included.
  table->DisableControls();
  struct Enable {
    plat::db::MemTable* table;
    ~Enable() { table->EnableControls(); }
  } enable{table};
  BuildRowSqlText(keyColumn, table);

  int position = 0;
  request.insert(QStringLiteral("insertcnt") + suffix, SaveInsertCount);
  // Two inserts in the first table take insertdata0 and insertdata1, so the next table starts at
  // insertdata2; insertcnt tells how many belong to each.
  for (int r = 0; r < SaveInsertCount; ++r) {
    request.insert(QStringLiteral("insertdata%1").arg(SaveInsertSeq++), NextRow(SaveInsertList, position, 5));
  }
  position = 0;
  request.insert(QStringLiteral("editcnt") + suffix, SaveEditCount);
  for (int r = 0; r < SaveEditCount; ++r) {
    request.insert(QStringLiteral("editdata%1").arg(SaveEditSeq++), NextRow(SaveEditList, position, 4));
  }
  position = 0;
  request.insert(QStringLiteral("delcnt") + suffix, SaveDeleteCount);
  for (int r = 0; r < SaveDeleteCount; ++r) {
    request.insert(QStringLiteral("deldata%1").arg(SaveDeleteSeq++), NextRow(SaveDeleteList, position, 1));
  }
}

// Needed between two requests, or the second would number its rows from where the first stopped.
void SaveStaging::ClearSaveStaging() {
  SaveInsertSeq = 0;
  SaveEditSeq = 0;
  SaveDeleteSeq = 0;
  SaveInsertList.clear();
  SaveEditList.clear();
  SaveDeleteList.clear();
}

}  // namespace records
