#pragma once
// Deleting backups from the log: each chosen row goes together with its
// archive file. A row whose archive cannot be removed keeps both and is
// reported, like a row the database refuses; rows deleted before a failure
// stay deleted (one transaction per row).
#include <QString>
#include <QVector>

namespace backup {

struct BackupLogRow {
  int number = 0;  // the row's number as the grid shows it (from 1)
  qint64 baklogid = 0;
  QString bakfile;
};

struct BackupLogDeleteResult {
  QString text;                // one "序号N：删除失败！\r\n" line per failed row; empty when all went
  QVector<qint64> deletedIds;  // rows that are gone
};

// Handles `rows` in the order given (the window passes them last shown row first).
BackupLogDeleteResult DeleteBackupLogRows(const QVector<BackupLogRow>& rows);

}  // namespace backup
