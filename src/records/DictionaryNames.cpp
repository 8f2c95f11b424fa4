/*
 * Looks a name up in a dictionary table and inserts a row only when the lookup comes back empty.
 * The key is drawn after that check, so a name already present uses up no number.
 */
#include "records/DictionaryNames.h"

#include "core/ErrorLog.h"
#include "core/PinyinInitials.h"
#include "core/TableKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace records {

void EnsureDictionaryName(const QString& entryName, plat::db::Connection& connection,
                          const QString& tableName, const QString& keyColumn, std::optional<int> typeFlag) {
  plat::db::Query lookup(connection);
  plat::db::Query insert(connection);
  plat::db::Query keyRead(connection);
  plat::db::Query keyWrite(connection);
  try {
    // Table and column names cannot be bound as parameters, so they are joined into the text and
    // must be fixed identifiers; the name itself is bound.
    lookup.SetSQL(QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + tableName +
                  QStringLiteral(" where name=? limit 1"));
    lookup.Bind(1, entryName);
    lookup.Open();
    if (!lookup.Data().IsEmpty()) return;

    const int key = core::GetNextTableKey(tableName, keyRead, keyWrite);
    QString columns = keyColumn + QStringLiteral(",name,namecode");
    QString values = QStringLiteral("?,?,?");
    // Column and placeholder are appended together, which makes the flag parameter 4. The test is
    // for presence, so a flag of 0 is still written.
    if (typeFlag) {
      columns += QStringLiteral(",typeflag");
      values += QStringLiteral(",?");
    }
    insert.SetSQL(QStringLiteral("insert into ") + tableName + QLatin1Char('(') + columns +
                  QStringLiteral(")values(") + values + QLatin1Char(')'));
    insert.Bind(1, key);
    insert.Bind(2, entryName);
    insert.Bind(3, core::GetPinyinInitials(entryName));
    if (typeFlag) insert.Bind(4, *typeFlag);
    insert.ExecSQL();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kErrorCodeDictionaryName, core::ExceptionText(e));
    throw;
  }
}

}  // namespace records
