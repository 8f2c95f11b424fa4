#pragma once
// Removing backups older than the retention days: their xt_baklog rows and
// their archive files.
namespace backup {

// Selects the xt_baklog rows whose bakdate lies more than retentionDays
// calendar days before today, except the newest row (the latest bakdate:
// the newest archive, which passed its check, stays however long backups
// failed since), deletes them in one transaction and commits;
// only then deletes their archive files, oldest first. A file that a kept row
// still names (the same path chosen again later) stays. Nothing happens for a
// retention of 0 or below. A database failure writes one "L_10000" line and
// deletes nothing at all; a file that exists and cannot be deleted writes one
// "L_10000" line and the others go on. Reports nothing to the caller.
void PruneOldBackups(int retentionDays);

}  // namespace backup
