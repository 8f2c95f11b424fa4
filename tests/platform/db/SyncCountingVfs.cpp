/*
 * Wraps SQLite's default file system so that each flush is counted per file while the calls still
 * do their real work. The constructor copies the default sqlite3_vfs, replaces its open function
 * and registers the copy. Open then puts a wrapper in front of each real file, and the wrapper's
 * method table forwards the calls, with Sync adding to the count on the way. The C callbacks reach
 * the counter through globals set by the constructor, so it must exist before handles are opened.
 */
#include "SyncCountingVfs.h"

#include <QFileInfo>
#include <cstring>

#include "platform/db/Sqlite.h"

namespace dbtest {
namespace {

SyncCountingVfs* g_counter = nullptr;
sqlite3_vfs* g_real = nullptr;
// SQLite keeps the pointer it is given at registration, so this has static storage.
sqlite3_vfs g_vfs;

// A file of the real file system, its methods passed through.
struct CountedFile {
  // Must stay the first member: SQLite holds a pointer to it, and Of casts that pointer back to
  // the wrapper.
  sqlite3_file base;
  // A pointer because SQLite hands over raw memory and no constructor runs; Open allocates it and
  // Close deletes it.
  QString* path;
  // The real file lies directly behind the wrapper: with a 16-byte wrapper it starts at byte 16.
  // The enlarged szOsFile makes room for both.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CountedFile* Of(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f); }

int Close(sqlite3_file* f) {
  const int rc = Of(f)->real()->pMethods->xClose(Of(f)->real());
  delete Of(f)->path;
  return rc;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return Of(f)->real()->pMethods->xRead(Of(f)->real(), b, n, o);
}
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return Of(f)->real()->pMethods->xWrite(Of(f)->real(), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s) {
  return Of(f)->real()->pMethods->xTruncate(Of(f)->real(), s);
}
// Counts before forwarding, so a flush that fails is counted too.
int Sync(sqlite3_file* f, int flags) {
  if (g_counter != nullptr) g_counter->Count(*Of(f)->path);
  return Of(f)->real()->pMethods->xSync(Of(f)->real(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) {
  return Of(f)->real()->pMethods->xFileSize(Of(f)->real(), s);
}
int Lock(sqlite3_file* f, int l) { return Of(f)->real()->pMethods->xLock(Of(f)->real(), l); }
int Unlock(sqlite3_file* f, int l) { return Of(f)->real()->pMethods->xUnlock(Of(f)->real(), l); }
int CheckReservedLock(sqlite3_file* f, int* r) {
  return Of(f)->real()->pMethods->xCheckReservedLock(Of(f)->real(), r);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->real()->pMethods->xFileControl(Of(f)->real(), op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->real()->pMethods->xSectorSize(Of(f)->real()); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Of(f)->real()->pMethods->xDeviceCharacteristics(Of(f)->real());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
  return Of(f)->real()->pMethods->xShmMap(Of(f)->real(), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real()->pMethods->xShmLock(Of(f)->real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->real()->pMethods->xShmBarrier(Of(f)->real()); }
int ShmUnmap(sqlite3_file* f, int del) { return Of(f)->real()->pMethods->xShmUnmap(Of(f)->real(), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return Of(f)->real()->pMethods->xFetch(Of(f)->real(), o, n, p);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return Of(f)->real()->pMethods->xUnfetch(Of(f)->real(), o, p);
}

// Version 3 tells SQLite that the shared-memory and fetch entries are present; the order is that
// of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  CountedFile* file = Of(f);
  // SQLite calls xClose only if pMethods is set, so a failed open never reaches Close with an
  // unset path.
  file->base.pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
  if (rc != SQLITE_OK || file->real()->pMethods == nullptr) return rc;
  // Made absolute as in Syncs, so both use the same key; a file without a name counts under the
  // empty string.
  file->path = new QString(name ? QFileInfo(QString::fromUtf8(name)).absoluteFilePath() : QString());
  file->base.pMethods = &kMethods;
  return rc;
}

}  // namespace

SyncCountingVfs::SyncCountingVfs() {
  // Must come before the registration below, after which the default would be the wrapper itself.
  g_real = sqlite3_vfs_find(nullptr);
  g_vfs = *g_real;
  g_vfs.zName = "sync_counting";
  g_vfs.szOsFile = int(sizeof(CountedFile)) + g_real->szOsFile;
  g_vfs.xOpen = Open;
  g_counter = this;
  sqlite3_vfs_register(&g_vfs, 1);
}

SyncCountingVfs::~SyncCountingVfs() {
  sqlite3_vfs_unregister(&g_vfs);
  sqlite3_vfs_register(g_real, 1);
  // A wrapped file still open after this goes on forwarding, but its flushes are no longer
  // counted.
  g_counter = nullptr;
}

int SyncCountingVfs::Syncs(const QString& path) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A path never flushed gives 0 and adds no entry.
  return m_syncs.value(QFileInfo(path).absoluteFilePath());
}

void SyncCountingVfs::Count(const QString& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_syncs[path];
}

}  // namespace dbtest
