/*
 * Names the program's database files and registers them with the connection pool.
 * OpenConnectionPool takes the password from the install settings and passes each file name, pool
 * name and table list through AddPoolConnectionDef while the pool is inactive. KeepDataFileOpen
 * needs those definitions in place, so it comes after OpenConnectionPool.
 */
#include "data/ConnectionDefinitions.h"

#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"

namespace data {

// The version text is part of the name, so a program with another version text looks for another
// file.
QString DataFileName() { return QStringLiteral("TP_datacfg") + core::VersionText() + QStringLiteral(".mdb"); }
QString GridCfgFileName() {
  return QStringLiteral("TP_gridcfg") + core::VersionText() + QStringLiteral(".mdb");
}
QString UpdateCfgFileName() {
  return QStringLiteral("TP_updatecfg") + core::VersionText() + QStringLiteral(".mdb");
}
QString DataFilePath() { return core::AppBaseDir.Get() + QLatin1Char('/') + DataFileName(); }

QStringList DataFileTables() { return {QStringLiteral("aa_staff"), QStringLiteral("xt_accountset")}; }
QStringList GridCfgFileTables() { return {QStringLiteral("xt_gridcfg")}; }
QStringList UpdateCfgFileTables() { return {QStringLiteral("detaildb")}; }

void AddPoolConnectionDef(const QString& fileName, const QByteArray& password, const QString& defName,
                          bool readOnly, const QStringList& requiredTables) {
  plat::db::PoolLimits limits;
  limits.cleanupMs = 36000;
  limits.expireMs = 600000;
  limits.maxItems = 1000;
  // fileName must be a bare name, because the program folder is put in front of it here.
  plat::db::ConnectionPool::instance().AddDefinition(defName,
                                                     core::AppBaseDir.Get() + QLatin1Char('/') + fileName,
                                                     password, readOnly, limits, requiredTables);
}

void OpenConnectionPool() {
  // Read before the pool is touched: if this throws, the definitions registered earlier are still
  // in place.
  const QByteArray password = DatabasePassword();
  plat::db::ConnectionPool& pool = plat::db::ConnectionPool::instance();
  pool.SetActive(false);
  pool.RemoveAllDefinitions();
  AddPoolConnectionDef(DataFileName(), password, core::DbPoolName, false, DataFileTables());
  AddPoolConnectionDef(GridCfgFileName(), password, core::GridCfgPoolName, true, GridCfgFileTables());
  AddPoolConnectionDef(UpdateCfgFileName(), password, core::UpdateCfgPoolName, true, UpdateCfgFileTables());
  pool.SetActive(true);
}

void KeepDataFileOpen() {
  try {
    // Scoped to the try block, so the connection ends before the function returns.
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
  } catch (const std::exception&) {
    // The next query on the book meets the same failure and reports it.
  }
}

}  // namespace data
