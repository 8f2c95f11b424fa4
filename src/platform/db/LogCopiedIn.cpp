#include "platform/db/LogCopiedIn.h"

#include <cstring>
#include <exception>

#include "platform/db/KeptLog.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// The engine's shared index of a log begins with two copies of its header
// (48 bytes each, equal when it is not being written), then the checkpoint's
// record; numbers in the machine's own order.
constexpr int kIndexRegionBytes = 32768;  // the engine maps its index in regions of this size
constexpr int kHeaderBytes = 48;
constexpr int kInitialisedAt = 12;
constexpr int kLastFrameAt = 16;
constexpr int kCopiedFramesAt = 2 * kHeaderBytes;

quint32 Native(const unsigned char* p) {
  quint32 value = 0;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

bool LogCopiedIn(sqlite3* db) {
  // The index as the engine maps it: no descriptor of it is opened here
  // (closing one would drop the engine's locks on it).
  sqlite3_file* file = EngineFile(db);
  if (file == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr) return false;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, kIndexRegionBytes, 0, &region) != SQLITE_OK || region == nullptr)
    return false;
  file->pMethods->xShmBarrier(file);
  unsigned char head[kCopiedFramesAt + 4];
  std::memcpy(head, const_cast<const void*>(region), sizeof head);
  if (std::memcmp(head, head + kHeaderBytes, kHeaderBytes) != 0 || head[kInitialisedAt] != 1) return false;
  return Native(head + kLastFrameAt) == Native(head + kCopiedFramesAt);
}

bool CopyLogIn(const QString& path, const QByteArray& password) {
  try {
    UniqueHandle db(OpenKeyedHandle(path, password, OpenMode::ReadWrite, {}, kNewFilePageSize,
                                    std::chrono::milliseconds(0)));
    int logFrames = 0;
    int copiedFrames = 0;
    return CheckpointBook(db.get(), SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames) == SQLITE_OK;
  } catch (const std::exception&) {
    // The book busy or not to be opened: its log stays as it is, and the
    // check that asked reads the book through the engine instead.
    return false;
  }
}

}  // namespace plat::db
