/*
 * Lets a test run SQL on a book in one call: a list of statements inside one transaction, or a
 * query whose rows come back as joined text.
 */
#include "support/DbRows.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace testsupport {

void ExecStatements(const QString& definition, const QStringList& statements) {
  plat::db::Connection connection(definition);
  plat::db::TransactionGuard transaction(connection);
  plat::db::Query query(connection);
  for (const QString& sql : statements) {
    query.SetSQL(sql);
    query.ExecSQL();
  }
  // Reached once all statements have run; an exception from one of them skips the commit.
  transaction.Commit();
}

QStringList QueryRows(const QString& definition, const QString& sql, const QString& separator,
                      const QString& nullText) {
  plat::db::Connection connection(definition);
  return QueryRows(connection, sql, separator, nullText);
}

QStringList QueryRows(plat::db::Connection& connection, const QString& sql, const QString& separator,
                      const QString& nullText) {
  plat::db::Query query(connection);
  query.SetSQL(sql);
  query.Open();
  plat::db::MemTable& data = query.Data();
  QStringList rows;
  for (data.First(); !data.Eof(); data.Next()) {
    // Each row becomes one string: 7 and NULL with separator "|" and null text "-" give "7|-". A
    // query without rows gives an empty list.
    QStringList cells;
    for (int i = 0; i < data.FieldCount(); ++i) {
      const plat::db::Field& field = data.Fields(i);
      cells << (field.IsNull() ? nullText : field.AsString());
    }
    rows << cells.join(separator);
  }
  return rows;
}

}  // namespace testsupport
