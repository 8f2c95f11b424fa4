#include "records/SaveDetailStep.h"

#include "core/TableKeys.h"

namespace records {
namespace {

// The row array under key, or false when the key is missing or not an array:
// such a row is skipped.
bool RowArray(const SaveRun& run, const QString& key, QJsonArray& array) {
  const QJsonValue value = run.request.value(key);
  if (!value.isArray()) return false;
  array = value.toArray();
  return true;
}

void Run(SaveRun& run, const QString& sql) {
  run.statement.Close();
  run.statement.SetSQL(sql);
  run.statement.ExecSQL();
}

void DeleteRows(SaveRun& run, const QString& table, int count) {
  for (int j = 0; j < count; ++j) {
    const QString key = QStringLiteral("deldata%1").arg(run.detailDeleteTotal + j);
    QJsonArray row;
    if (!RowArray(run, key, row)) continue;
    Run(run,
        QStringLiteral("delete from ") + table + QStringLiteral(" where ") + ArrayElementText(row, 0, key));
  }
  if (count > 0) run.detailDeleteTotal += count;
}

void InsertRows(SaveRun& run, const QString& table, int count) {
  const bool withMaster = run.head.billflag != kBillFlagNoMasterKey;
  for (int j = 0; j < count; ++j) {
    const QString key = QStringLiteral("insertdata%1").arg(run.detailInsertTotal + j);
    QJsonArray row;
    if (!RowArray(run, key, row)) continue;
    QString columns = ArrayElementText(row, 0, key);
    QString values = ArrayElementText(row, 1, key);
    if (withMaster) {
      columns += QStringLiteral(",") + run.head.m_pkname;
      values += QStringLiteral(",") + QString::number(run.masterId);
    }
    ArrayElementText(row, 2, key);
    ArrayElementText(row, 3, key);
    const QString keyColumn = ArrayElementText(row, 4, key);
    const int newKey = core::GetNextTableKey(table, run.lookup, run.statement);
    Run(run, QStringLiteral("insert into ") + table + QStringLiteral("(") + columns + QStringLiteral(",") +
                 keyColumn + QStringLiteral(")values(") + values + QStringLiteral(",") +
                 QString::number(newKey) + QStringLiteral(")"));
  }
  if (count > 0) run.detailInsertTotal += count;
}

void UpdateRows(SaveRun& run, const QString& table, int count) {
  for (int j = 0; j < count; ++j) {
    const QString key = QStringLiteral("editdata%1").arg(run.detailEditTotal + j);
    QJsonArray row;
    if (!RowArray(run, key, row)) continue;
    const QString assignments = ArrayElementText(row, 0, key);
    ArrayElementText(row, 1, key);
    ArrayElementText(row, 2, key);
    const QString condition = ArrayElementText(row, 3, key);
    Run(run, QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments +
                 QStringLiteral(" where ") + condition);
  }
  if (count > 0) run.detailEditTotal += count;
}

}  // namespace

void SaveDetailTables(SaveRun& run) {
  for (int i = 0; i < run.head.d_tbcnt; ++i) {
    const QString table = RequiredText(run.request, QStringLiteral("detailtbname%1").arg(i));
    DeleteRows(run, table, RequiredInt(run.request, QStringLiteral("delcnt%1").arg(i)));
    InsertRows(run, table, RequiredInt(run.request, QStringLiteral("insertcnt%1").arg(i)));
    UpdateRows(run, table, RequiredInt(run.request, QStringLiteral("editcnt%1").arg(i)));
  }
}

}  // namespace records
