#include "platform/db/RawHandle.h"

#include <utility>

#include "platform/db/KeptLog.h"
#include "platform/db/ReadHold.h"
#include "platform/db/WriteBarrier.h"

namespace plat::db {

void CloseHandle(sqlite3* db) noexcept {
  if (!db) return;
  if (ReleaseWriteGuard(db) || HandleKeepsLogOut(db)) {
    CloseKeepingLog(db);
    return;
  }
  sqlite3_close_v2(db);
}

void CloseKeepingLog(sqlite3* db) noexcept {
  if (!db) return;
  ReleaseWriteGuard(db);
  // A handle in the engine's exclusive locking mode (the compaction's) lets
  // its exclusive lock go with its next read once it is in the normal mode:
  // the hold below could not be taken beside that lock.
  sqlite3_stmt* mode = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA main.locking_mode", -1, &mode, nullptr) == SQLITE_OK &&
      sqlite3_step(mode) == SQLITE_ROW &&
      sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "exclusive") == 0) {
    sqlite3_finalize(std::exchange(mode, nullptr));
    sqlite3_exec(db, "PRAGMA main.locking_mode=NORMAL; SELECT count(*) FROM main.sqlite_master", nullptr,
                 nullptr, nullptr);
  }
  sqlite3_finalize(mode);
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
