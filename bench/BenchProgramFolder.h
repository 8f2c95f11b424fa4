#pragma once
// A program folder for the benchmarks that need a large data file: the
// factory files copied in, the data file filled with operation-log rows up to
// the size asked for, then reused by every later run. Answers whether the
// data file was (re)built this time.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <stdexcept>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

inline bool PrepareLargeProgramFolder(const QString& folder, const QString& factoryDir, qint64 targetBytes) {
  core::AppBaseDir = folder;
  core::DbPoolName = QStringLiteral("bench_Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = QStringLiteral("bench_Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = QStringLiteral("bench_Pool_Clt_UpdateCfg_26.1");
  data::SetInstallDataDir(factoryDir);
  const QString dataPath = data::DataFilePath();
  if (QFileInfo(dataPath).size() >= targetBytes) return false;
  QDir().mkpath(folder);
  for (const QString& name : {data::DataFileName(), data::GridCfgFileName(), data::UpdateCfgFileName()}) {
    const QString target = folder + QLatin1Char('/') + name;
    QFile::remove(target);
    if (!QFile::copy(factoryDir + QLatin1Char('/') + name, target))
      throw std::runtime_error("factory files missing");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  }
  sqlite3* db = plat::db::OpenKeyedHandle(dataPath, data::DatabasePassword(), plat::db::OpenMode::ReadWrite);
  qint64 next = 1;
  while (QFileInfo(dataPath).size() + QFileInfo(dataPath + QStringLiteral("-wal")).size() < targetBytes) {
    const QByteArray sql =
        "WITH RECURSIVE c(x) AS (SELECT " + QByteArray::number(next) +
        " UNION ALL SELECT x+1 FROM c WHERE x<" + QByteArray::number(next + 99999) +
        ") INSERT INTO xt_log(logid,op_name,opdate,opcontent,billcode,billid) SELECT x,'管理员',"
        "'2024-03-05 09:00:00',hex(randomblob(120)),'SR20240305'||x,x%5000 FROM c";
    plat::db::ExecDirect(db, sql.constData());
    plat::db::ExecDirect(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    next += 100000;
  }
  plat::db::CloseHandle(db);
  return true;
}

// The baseline copy of a data file: the engine's own export into a new keyed
// file at `copy`, on a handle opened for it alone.
// Attaches the keyed file at `path` to `db` as schema "c".
inline void AttachKeyedAsC(sqlite3* db, const QString& path, const QByteArray& password) {
  sqlite3_stmt* attach = nullptr;
  sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS c KEY ?", -1, &attach, nullptr);
  const QByteArray file = path.toUtf8();
  sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(attach, 2, password.constData(), int(password.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(attach);
  sqlite3_finalize(attach);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

inline void BareExportDataFile(const QString& dataPath, const QString& copy, const QByteArray& password) {
  sqlite3* db = plat::db::OpenKeyedHandle(dataPath, password, plat::db::OpenMode::ReadWrite);
  AttachKeyedAsC(db, copy, password);
  plat::db::ExecDirect(db, "SELECT sqlcipher_export('c')");
  plat::db::ExecDirect(db, "DETACH DATABASE c");
  plat::db::CloseHandle(db);
}

// The main routine of these benchmarks: `prepare` makes the program folder
// ready once the application exists, then the benchmarks run.
inline int RunProgramFolderBenchmarks(int argc, char** argv, const std::function<void()>& prepare) {
  QCoreApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
