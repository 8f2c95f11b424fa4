#pragma once
// The xt_baklog row of an archive that was written. The row is the backup's
// last step and comes after every byte of the archive: it must not be the one
// that meets the busy limit while writers save back to back.
#include <QString>

#include "backup/BackupJob.h"

namespace backup {

// Inserts the row (kind, time, archive path, operator) with the turn at the
// write lock a snapshot has (WriterGate: this process's writers wait at the
// gate, the lock is polled every millisecond), trying again when another
// program kept the lock all the same. "" when the row was written; else
// ArchiveNotLoggedText for the archive, after one "S_10000" line.
QString InsertBackupLogRow(const BackupJob& job);

// What the operator reads when an archive is whole on the disk but has no
// row: where it is, that 备份日志 does not list it and the pruning will not
// remove it, and the cause.
QString ArchiveNotLoggedText(const QString& archivePath, const QString& cause);

}  // namespace backup
