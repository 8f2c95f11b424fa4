#pragma once
// Data files as an earlier version of the program wrote them: the same keyed
// database rewritten with another cipher page size (1 KiB pages).
#include <QByteArray>
#include <QString>
#include <string>

namespace testsupport {

// Rewrites the keyed file at `path` (no handle open on it) with `pageSize`
// cipher pages: same tables, rows, schema and version stamp, same password.
void RewriteAtPageSize(const QString& path, const QByteArray& password, int pageSize);

// The cipher page size the file opens with (a handle of its own, read only).
int FilePageSize(const QString& path, const QByteArray& password);
// The journal mode the file's header names ("wal", "delete"), as a read-only
// handle of its own finds it.
std::string FileJournalMode(const QString& path, const QByteArray& password);

}  // namespace testsupport
