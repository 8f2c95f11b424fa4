#include "platform/db/RawHandle.h"

#include "platform/db/ReadHold.h"
#include "platform/db/WriteBarrier.h"

namespace plat::db {

void CloseHandle(sqlite3* db) noexcept {
  if (!db) return;
  if (ReleaseWriteGuard(db)) {
    CloseKeepingLog(db);
    return;
  }
  sqlite3_close_v2(db);
}

void CloseKeepingLog(sqlite3* db) noexcept {
  if (!db) return;
  ReleaseWriteGuard(db);
  ReadHold hold;
  try {
    const char* file = sqlite3_db_filename(db, "main");
    if (file != nullptr && *file != '\0') hold.Take(QString::fromUtf8(file));
  } catch (...) {
    // Not held: the close may copy the log in, as any close does.
  }
  sqlite3_close_v2(db);
}

sqlite3_file* EngineFile(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (db == nullptr || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return nullptr;
  }
  return file;
}

}  // namespace plat::db
