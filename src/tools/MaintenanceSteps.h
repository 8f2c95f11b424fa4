#pragma once
// What each maintenance mode does with one table of the data file. Every step
// runs on the maintenance run's two queries (reads on the first, writes on the
// second) inside its one transaction and raises on the first failing
// statement. Table names come from the file's own table list and go into the
// statements as they are.
#include <QString>
#include <QStringList>

#include "platform/db/Query.h"

namespace tools {

// The run's statement helpers: each replaces the query's whole text.
void ExecSqlStatement(plat::db::Query& query, const QString& sql);
void OpenSqlStatement(plat::db::Query& query, const QString& sql);

// The data file's tables (the engine's own excepted), by name.
QStringList ListDataTables(plat::db::Query& readQuery);

// The key column of a keyed table: "ss_sale" -> "saleid".
QString KeyColumnOf(const QString& table);

struct MaintenanceQueries {
  plat::db::Query& read;
  plat::db::Query& write;
};

// Mode 0: the counter row of the table set to its largest key (0 when empty).
void RefreshTableKey(MaintenanceQueries q, const QString& table);
// Mode 1: every row's namecode recomputed from its name.
void RefreshNameCodes(MaintenanceQueries q, const QString& table);
// Mode 3: base data erased (staff rows kept without their department).
void EraseBaseTable(MaintenanceQueries q, const QString& table);
// Mode 4: business data erased, balances and stock figures set back.
void EraseBusinessTable(MaintenanceQueries q, const QString& table);

}  // namespace tools
