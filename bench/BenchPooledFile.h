#pragma once
// Data files a benchmark registers in the connection pool as the program's
// database, each with a throwaway program folder (error log, attachments).
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

#include "BenchDataFile.h"
#include "core/Globals.h"
#include "platform/db/ConnectionPool.h"

// The factory data file of the built install folder.
inline QString BenchFactoryDataFile() {
  return QStringLiteral(BENCH_FACTORY_DIR "/TP_datacfg" BENCH_VERSION ".mdb");
}

#ifdef BENCH_DATA_DIR
// A large file under the build folder, <name>.mdb, filled once by `fill` and
// reused by later runs, registered under the pool name `def`.
struct BenchPooledFile {
  QTemporaryDir appDir;  // the program folder (error log)
  QString path;
  QByteArray password = BenchFactoryPassword();

  BenchPooledFile(const QString& name, const QString& def, const std::function<void(sqlite3*)>& fill)
      : path(QStringLiteral(BENCH_DATA_DIR "/") + name + QStringLiteral(".mdb")) {
    EnsureBenchDataFile(path, BenchFactoryDataFile(), password, fill);
    plat::db::ConnectionPool::instance().AddDefinition(def, path, password, false);
    core::AppBaseDir = appDir.path();
    core::DbPoolName = def;
  }
};
#endif

// A program folder holding a fresh working copy of `source`, registered under
// the pool name `def` for the life of the object, with the administrator
// logged in.
struct BenchFreshProgram {
  QTemporaryDir dir;
  QString def;
  QString file;
  QByteArray password = BenchFactoryPassword();

  BenchFreshProgram(const QString& name, const QString& source)
      : def(name), file(dir.filePath(QStringLiteral("data.mdb"))) {
    if (!QFile::copy(source, file)) throw std::runtime_error("data file copy failed");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // The copy goes to disk now, not while the work is timed.
    QFile copy(file);
    if (copy.open(QIODevice::ReadWrite)) ::fsync(copy.handle());
    plat::db::ConnectionPool::instance().AddDefinition(def, file, password, false);
    core::AppBaseDir = dir.path();
    core::DbPoolName = def;
    core::CurrentStaffName = QStringLiteral("管理员");
    core::CurrentStaffId = 1;
  }
  ~BenchFreshProgram() {
    plat::db::ConnectionPool::instance().RemoveDefinition(def);
    QFile::remove(file + QStringLiteral("-wal"));
  }
};
