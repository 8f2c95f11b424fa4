#include "platform/db/RawHandle.h"

#include "platform/db/WriteBarrier.h"

namespace plat::db {

void CloseHandle(sqlite3* db) noexcept {
  if (!db) return;
  ReleaseWriteGuard(db);
  sqlite3_close_v2(db);
}

}  // namespace plat::db
