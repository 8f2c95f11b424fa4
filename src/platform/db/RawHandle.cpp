#include "platform/db/RawHandle.h"

#include "platform/db/WriteBarrier.h"

namespace plat::db {

void CloseHandle(sqlite3* db) noexcept {
  if (!db) return;
  ReleaseWriteGuard(db);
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
