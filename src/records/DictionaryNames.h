#pragma once
// Get-or-insert of a single-name dictionary row (business items, income and
// expense categories, accounts, invoice categories) by its name, inside the
// caller's write transaction.
#include <QString>
#include <optional>

namespace plat::db {
class Connection;
}

namespace records {

// Error-log code of a failed get-or-insert.
inline const QString kErrorCodeDictionaryName = QStringLiteral("B_10009");

// Makes sure `tableName` has a row whose `name` equals `entryName` (the
// column's own comparison, so letter case of Latin letters does not count).
// When none has it, adds one: the next key of the table from xt_tablekey in
// `keyColumn`, the name exactly as given and its pinyin initials in `namecode`;
// `typeFlag`, when given, goes into the row's `typeflag` (a category takes the
// type of the bill that named it). Every other column keeps its default.
// Runs on the caller's connection and transaction and opens none of its own.
// A failure writes one "B_10009" error-log line and is raised again, so the
// caller's save fails and rolls back.
void EnsureDictionaryName(const QString& entryName, plat::db::Connection& connection,
                          const QString& tableName, const QString& keyColumn,
                          std::optional<int> typeFlag = std::nullopt);

}  // namespace records
