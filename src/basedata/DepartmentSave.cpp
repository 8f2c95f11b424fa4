/*
 * Writes one department, either as a new row or as the changed columns of an existing one. The
 * insert does its own duplicate count, key allocation and write in a single transaction and reads
 * the row back afterwards. The update first builds its assignment text; an empty text ends the
 * save at once, and otherwise the shared update helper does the checking and writing.
 */
#include "basedata/DepartmentSave.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "core/TableKeys.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/TransactionGuard.h"

namespace basedata {
namespace {

const QString kDepartmentTable = QStringLiteral("aa_department");
const QString kDepartmentKey = QStringLiteral("departmentid");

// Serves the insert's count and the update's duplicate check alike, so both look for a name in the
// same way. The name becomes a quoted literal because it is joined into the statement.
QString NameCondition(const QString& name) {
  return QStringLiteral("name=") + plat::db::SqlTextLiteral(name);
}

QString KeyCondition(int key) { return kDepartmentKey + QLatin1Char('=') + QString::number(key); }

QString InsertDepartment(const DepartmentValues& v, plat::db::MemTable* savedRow) {
  int key = 0;
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query countQuery(connection);
    plat::db::Query writeQuery(connection);
    countQuery.SetSQL(QStringLiteral("select count(") + kDepartmentKey + QStringLiteral(") as iCnt from ") +
                      kDepartmentTable + QStringLiteral(" where ") + NameCondition(v.name));
    countQuery.Open();
    // Leaves before a key is taken, and the guard ends the transaction without a commit.
    if (countQuery.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0) return QStringLiteral("名称重复！");

    // Both queries work inside the open transaction, so the key allocation and the new row are
    // committed together.
    key = core::GetNextTableKey(kDepartmentTable, countQuery, writeQuery);
    // The values must follow the column list of the insert below: name, namecode, controller,
    // billmark, remark, useflag, then the key. Empty texts are written too, not left out.
    const QString values =
        plat::db::SqlTextLiteral(v.name) + QLatin1Char(',') + plat::db::SqlTextLiteral(v.namecode) +
        QLatin1Char(',') + plat::db::SqlTextLiteral(v.controller) + QLatin1Char(',') +
        plat::db::SqlTextLiteral(v.billmark) + QLatin1Char(',') + plat::db::SqlTextLiteral(v.remark) +
        QLatin1Char(',') + (v.disabled ? QStringLiteral("1") : QStringLiteral("0"));
    // GetNextTableKey has just used this query, so it is closed before it gets the insert's text.
    writeQuery.Close();
    writeQuery.SetSQL(QStringLiteral("insert into ") + kDepartmentTable +
                      QStringLiteral("(name,namecode,controller,billmark,remark,useflag,") + kDepartmentKey +
                      QStringLiteral(")values(") + values + QLatin1Char(',') + QString::number(key) +
                      QLatin1Char(')'));
    writeQuery.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    return core::LoggedSaveFailure(core::kErrorCodeInsert, e);
  }
  // The read is not given the insert's connection, so it comes after the commit; `savedRow` stays
  // as it was on every earlier return.
  core::OpenQueryToMemTable(savedRow, kDepartmentTable, QStringLiteral("*"),
                            kDepartmentKey + QStringLiteral(" asc"), kDepartmentKey, KeyCondition(key));
  return QString();
}

}  // namespace

// Compares each value with the loaded one exactly, so a change of letter case alone counts as a
// change. A new remark together with a newly set stop flag gives two pieces, the remark first and
// then useflag=1.
QString DepartmentAssignments(const DepartmentValues& values, const DepartmentValues& loaded) {
  QStringList pieces;
  const auto text = [&pieces](const char* column, const QString& now, const QString& before) {
    if (now != before) pieces << QLatin1String(column) + QLatin1Char('=') + plat::db::SqlTextLiteral(now);
  };
  text("name", values.name, loaded.name);
  text("namecode", values.namecode, loaded.namecode);
  text("controller", values.controller, loaded.controller);
  text("billmark", values.billmark, loaded.billmark);
  text("remark", values.remark, loaded.remark);
  if (values.disabled != loaded.disabled)
    pieces << (values.disabled ? QStringLiteral("useflag=1") : QStringLiteral("useflag=0"));
  return pieces.join(QLatin1Char(','));
}

// Modes up to 1 insert and ignore `loaded` and recordId; higher ones update.
QString SaveDepartment(const DepartmentSaveRequest& request, plat::db::MemTable* savedRow) {
  if (request.saveMode <= 1) return InsertDepartment(request.values, savedRow);

  const QString assignments = DepartmentAssignments(request.values, request.loaded);
  // Returned before the update helper is called. The text is a marker for the caller to compare
  // with, not a sentence for the operator.
  if (assignments.isEmpty()) return kDepartmentUnchanged;
  // With the name kept no row can be a duplicate (keys start at 1).
  const QString duplicate = request.values.name != request.loaded.name ? NameCondition(request.values.name)
                                                                       : QStringLiteral("departmentid<0");
  const QString key = KeyCondition(request.recordId);
  return core::UpdateWithDuplicateCheck(kDepartmentTable, assignments, key, duplicate, key, kDepartmentTable,
                                        kDepartmentKey, QStringLiteral("*"), savedRow);
}

}  // namespace basedata
