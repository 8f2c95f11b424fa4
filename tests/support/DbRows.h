#pragma once
// Reading and writing a test database through the program's own pool.
#include <QString>
#include <QStringList>

namespace plat::db {
class Connection;
}

namespace testsupport {

// Runs the statements on the definition in one transaction.
void ExecStatements(const QString& definition, const QStringList& statements);

// Rows of a query, columns joined by `separator`, NULL shown as `nullText`.
QStringList QueryRows(const QString& definition, const QString& sql,
                      const QString& separator = QStringLiteral(","), const QString& nullText = QString());
// The same on a connection the caller holds (its transaction, its temporary tables).
QStringList QueryRows(plat::db::Connection& connection, const QString& sql,
                      const QString& separator = QStringLiteral(","), const QString& nullText = QString());

}  // namespace testsupport
