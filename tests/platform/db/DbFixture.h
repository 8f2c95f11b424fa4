#pragma once
// A keyed database file in a temporary folder, registered in the pool under a
// name of its own for the length of one test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct sqlite3;

namespace dbtest {

inline const QByteArray kPassword = QByteArrayLiteral("Test-Pw:73kq!x");

// Creates (or extends) a keyed file and runs the statements on it; a new file
// gets cipher pages of pageSize bytes.
void CreateKeyedFile(const QString& path, const QByteArray& password, const QString& statements,
                     int pageSize = 4096);
// All rows of a statement on a raw handle, columns joined by ",", NULL as "NULL".
QStringList RawRows(sqlite3* db, const QString& sql);
QByteArray FileBytes(const QString& path);

class DbTest : public ::testing::Test {
 protected:
  // The data file holds "CREATE TABLE" statements of schema; registered read-write as def.
  void SetUp() override;
  void TearDown() override;
  QString FilePath(const QString& name) const { return m_dir.filePath(name); }
  // Registers another file under a fresh name, removed again in TearDown.
  QString Register(const QString& path, bool readOnly = false, const QByteArray& password = kPassword);
  // Runs statements on a pooled connection of def (one transaction each call).
  void Exec(const QString& statements);
  QStringList Rows(const QString& sql);

  QTemporaryDir m_dir;
  QString m_path;
  QString m_def;

 private:
  QStringList m_registered;
};

}  // namespace dbtest
