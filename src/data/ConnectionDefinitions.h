#pragma once
// The three named connection definitions of the pool, one per database file
// of the program folder: the business data, the default grid layouts and the
// upgrade scripts. Every operation opens a private plat::db::Connection on one
// of the names (core::DbPoolName, core::GridCfgPoolName, core::UpdateCfgPoolName)
// and closes it when done; closing hands the physical handle back to the pool.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace data {

// "TP_datacfg" + version text + ".mdb" and its siblings.
QString DataFileName();
QString GridCfgFileName();
QString UpdateCfgFileName();
// The same under the program folder.
QString DataFilePath();

// Tables every file of its kind holds from the factory on. A file without
// them (empty, truncated, another program's) is refused as damaged before
// anything is written to it.
QStringList DataFileTables();
QStringList GridCfgFileTables();
QStringList UpdateCfgFileTables();

// Registers one definition for the file of that name in the program folder,
// with the pool limits of every definition (clean-up 36 000 ms, expiry after
// 600 000 ms idle, at most 1000 handles). The grid-layout and upgrade files
// are opened read-only. Registering opens nothing. Errors of the pool pass on.
void AddPoolConnectionDef(const QString& fileName, const QByteArray& password, const QString& defName,
                          bool readOnly, const QStringList& requiredTables = {});

// Closes the pool, drops every definition and registers the three anew under
// the start-up names, with the installation's database password; then the pool
// is active. Safe to repeat (after a compaction or a restore replaced the data
// file). Errors (no installation password, pool errors) pass on.
void OpenConnectionPool();
// Opens one handle of the data file's definition and leaves it in the pool,
// where it stays for the program's life: from now on another program's check
// (BookHolders.h) finds this one holding the book. After the pool was closed
// for a compaction or a restore that did not end the program. A file that does
// not open is left to the next query to report.
void KeepDataFileOpen();

}  // namespace data
